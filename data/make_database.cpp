// Builds the shipped news.mdb: the first layout (schema.sql), the schema upgrade,
// then the starter rows (starter_rows.sql), as built into the store.
// Usage: make_database <datadir> <out.mdb>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/shipped_layout.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_database <datadir> <out.mdb>\n");
    return 2;
  }
  const std::string out = argv[2];  // argv[1], the data folder, is built into the store
  try {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(out + suffix);
    Connection::CreateEmpty(out);
    {
      Connection db(out);
      MakeShippedLayout(db);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_database: %s\n", GbkToUtf8(e.what()).c_str());
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(out + suffix);
    return 1;
  }
  return 0;
}
