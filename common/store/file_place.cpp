#include "common/store/file_place.h"

#include <strings.h>

#include <filesystem>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/file_checks.h"
#include "common/store/file_replace.h"
#include "common/store/fulltext_schema.h"

namespace {

bool Has(const std::vector<std::string>& names, const std::string& name) {
  for (const auto& n : names)
    if (strcasecmp(n.c_str(), name.c_str()) == 0) return true;
  return false;
}

void MayFail(Connection& db, const std::string& utf8) {
  try {
    db.Execute(Utf8ToGbk(utf8));
  } catch (const StoreError&) {
  }
}

}  // namespace

std::string FilePlace::Shown() const { return Location().file; }

bool FilePlace::Present() const { return std::filesystem::exists(Location().file); }

bool FilePlace::DamagedAtStart() const { return ::DamagedAtStart(Location().file); }

// What is written beside the file, in its folder.
std::string Beside(const std::string& file, const std::string& name) {
  return file.substr(0, file.find_last_of('/') + 1) + name;
}

StorePlace::CompactionStep FilePlace::WeighCompaction(const Compaction& rules) const {
  rules.clearInterrupted();
  std::error_code ec;
  const auto size = std::filesystem::file_size(Location().file, ec);
  if (ec) return CompactionStep::NotDue;
  if (!rules.due(size)) return CompactionStep::NotDue;
  // A large file with few free pages is not copied: the day is noted as if it had been.
  if (!rules.worthCopying(Location().file, size)) return CompactionStep::NoteTheDay;
  return CompactionStep::Compact;
}

// The file before its compaction stays as newscc.bak: the compacted copy takes the
// name news.mdb by a rename, so the file itself is kept under the second name (a hard
// link; a copy where the disk has none), never copied beside it.
void FilePlace::Compact(const Compaction& rules) const {
  const std::string& db = Location().file;
  FoldJournal(db);
  rules.progress(15);
  const std::string temp = Beside(db, "news_tmp.mdb");
  rules.progress(20);
  CopyDatabaseFile(db, temp);
  rules.progress(60);
  FoldJournal(db);  // nothing of the file in a journal that would go with it
  RemoveJournalFiles(db);
  ReplaceDatabaseFile(temp, db, Beside(db, "newscc.bak"));
  rules.progress(80);
}

int FilePlace::KeepTextIndex(Connection& db) const { return IndexPendingBatches(db); }

void FilePlace::UpgradeTextIndex(Connection& db,
                                 const std::function<void(std::int64_t done, std::int64_t total)>& progress) const {
  UpgradeFulltext(db, progress);
}

// The statistics are written for every table that lacks any of its rows (an index
// just made, statistics lost); the other tables keep theirs, those of a real ANALYZE.
void FilePlace::SeedPlannerStatistics(Connection& db, const PlannerStatistic* rows, std::size_t count) const {
  const auto indexes = db.IndexNames();
  const auto known = db.IndexesWithStatistics();
  std::vector<std::string> tables;
  for (std::size_t i = 0; i < count; ++i)
    if (Has(indexes, rows[i][1]) && !Has(known, rows[i][1]) && !Has(tables, rows[i][0])) tables.push_back(rows[i][0]);
  if (tables.empty()) return;
  MayFail(db, "ANALYZE seltab");  // makes the statistics table
  for (const auto& table : tables) {
    MayFail(db, "delete from sqlite_stat1 where tbl=" + Q(table));
    for (std::size_t i = 0; i < count; ++i)
      if (table == rows[i][0] && Has(indexes, rows[i][1]))
        MayFail(db, "insert into sqlite_stat1(tbl,idx,stat) values(" + Q(rows[i][0]) + "," + Q(rows[i][1]) + "," +
                        Q(rows[i][2]) + ")");
  }
  MayFail(db, "ANALYZE sqlite_master");  // loads them into this connection
}
