#pragma once
// Where the programs' store is: the file news.mdb in the program folder (one desk),
// or a PostgreSQL server that news.ini names (a team):
//
//   [store]
//   server=postgresql://desk@db.example/newsdesk     (or: service=newsdesk)
//   user=wang                                        (optional: whose new items)
//
// The text is a libpq connection string or URI. A password never goes in news.ini:
// libpq reads it from ~/.pgpass or a service file itself. On a server every analyst
// has their own new items: those of `user=`, or else of the database user.
#include <string>

struct StoreLocation {
  StoreLocation() = default;
  // A file's path alone is a location too (the store of one desk).
  StoreLocation(std::string path, std::string conninfo = {}) : file(std::move(path)), server(std::move(conninfo)) {}

  std::string file;    // news.mdb of the program folder
  std::string server;  // "" for the file
  std::string reader;  // [store] user=: whose new items on a server ("" the database user)
  bool OnServer() const { return !server.empty(); }
};

// The store of a program folder (with a trailing '/').
StoreLocation StoreLocationIn(const std::string& programFolder);
