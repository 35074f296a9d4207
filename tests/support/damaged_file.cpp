/*
 * Fills a database with rows that each carry a 300-byte summary, so the file spans many pages,
 * then overwrites whole 4096-byte pages with one repeated byte.
 */
#include "tests/support/damaged_file.h"

#include <filesystem>
#include <fstream>

#include "common/store/connection.h"
#include "common/store/write_transaction.h"

void FillItems(const std::string& dbPath, int items) {
  Connection db(dbPath);
  WriteTransaction all(db);
  const std::string summary(300, 'x');
  for (int i = 0; i < items; ++i)
    db.Execute("insert into newstab(keyword,title,nrzy,url,dtime,zt) values('k','title " + std::to_string(i) + "','" +
               summary + "','http://example.com/" + std::to_string(i) + "',now(),0)");
  all.Commit();
}

void DamagePages(const std::string& dbPath, int pages) {
  const auto size = std::filesystem::file_size(dbPath);
  const std::uintmax_t pageSize = 4096;
  std::fstream f(dbPath, std::ios::in | std::ios::out | std::ios::binary);
  const std::string garbage(pageSize, '\xA5');
  for (int i = 0; i < pages; ++i) {
    // Damage starts at the middle page and hits every third page after it. For example, a 1 MiB
    // file has 256 pages, so pages 128, 131 and 134 are overwritten.
    f.seekp(static_cast<std::streamoff>((size / pageSize / 2 + i * 3) * pageSize));
    f.write(garbage.data(), garbage.size());
  }
}
