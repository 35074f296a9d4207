#pragma once
// A PostgreSQL server of the benchmark's own on loopback: a cluster made with initdb
// in a temporary folder (as the user "nobody" when run as root, which PostgreSQL
// refuses), started with pg_ctl on 127.0.0.1 and a free port with the server's
// default settings, stopped and removed again by the destructor.
#include <string>

namespace bench {

class ThrowawayServer {
 public:
  // Starts the cluster; exits with a message when it cannot.
  ThrowawayServer();
  ~ThrowawayServer();
  ThrowawayServer(const ThrowawayServer&) = delete;
  ThrowawayServer& operator=(const ThrowawayServer&) = delete;

  // A new, empty database owned by the cluster's owner "desk"; its connection string.
  std::string NewDatabase(const std::string& name);
  // `conninfo` as the login `user` (made once, a member of "desk").
  std::string AsUser(const std::string& conninfo, const std::string& user);

 private:
  void Admin(const std::string& sql);
  std::string Conninfo(const std::string& database) const;

  std::string folder_;
  std::string stop_;  // the command that stops the cluster
  int port_ = 0;
};

}  // namespace bench
