// Builds the shipped news.mdb: the first layout (schema.sql), the schema upgrade,
// then the starter rows (starter_rows.sql).  Usage: make_database <datadir> <out.mdb>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/upgrade_schema.h"

namespace {

// Runs every statement of the file; statements end with ';' at the end of a line.
void RunFile(Connection& db, const std::string& path) {
  std::ifstream in(path);
  if (!in) throw StoreError("cannot read " + path);
  std::string line, statement;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line.compare(first, 2, "--") == 0) continue;
    statement += (statement.empty() ? "" : "\n") + line;
    if (line.back() == ';') {
      statement.pop_back();
      db.Execute(Utf8ToGbk(statement));
      statement.clear();
    }
  }
  if (!statement.empty()) db.Execute(Utf8ToGbk(statement));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_database <datadir> <out.mdb>\n");
    return 2;
  }
  std::string dir = argv[1], out = argv[2];
  try {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(out + suffix);
    Connection::CreateEmpty(out);
    {
      Connection db(out);
      RunFile(db, dir + "/schema.sql");
      std::string failure;
      if (!UpgradeSchema(db, [&](const std::string& m) { failure = m; }))
        throw StoreError(failure);
      RunFile(db, dir + "/starter_rows.sql");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_database: %s\n", GbkToUtf8(e.what()).c_str());
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(out + suffix);
    return 1;
  }
  return 0;
}
