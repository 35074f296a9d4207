/*
 * Builds and prepares the benchmark databases: a copy of the shipped file filled with generated
 * items, plain copies, a copy without the full-text objects, and the planner statistics a run
 * measures with. EnsureFilled works on a ".filling" copy. It drops the full-text objects and the
 * newstab indexes, inserts categories, keywords and items in one transaction, rebuilds the
 * indexes, restores the shipped statistics and only then renames the copy into place.
 * TakeItemsOption sets the item count and day span that Items, Days, FilledDatabase and
 * EnsureFilled read, so it must run before them. Every raw handle comes from OpenRaw.
 */
#include "bench/support/bench_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "common/platform/program_folder.h"
#include "common/store/cjk_tokenizer.h"

namespace bench {

namespace {

// The fill picks these with rnd() % 30, so the list must keep exactly 30 entries.
const char* const kWords[] = {"发布", "市场", "公司", "政策", "增长", "调查", "专家", "表示", "今年", "城市",
                              "经济", "投资", "技术", "消费者", "价格", "上涨", "下跌", "会议", "报告", "企业",
                              "银行", "股市", "环境", "教育", "医疗", "改革", "创新", "发展", "数据", "网络"};
// Drawn with rnd() % 20; the repeats weight the draw, so ten items in twenty are 新闻 and one is 贴吧.
const char* const kTypes[] = {"新闻", "新闻", "新闻", "新闻", "新闻", "新闻", "新闻", "新闻", "新闻", "新闻",
                              "博客", "博客", "博客", "论坛", "论坛", "论坛", "贴吧", "微博", "微博", "微博"};

// On any error it prints the message and the statement and ends the process with exit code 1, so
// callers never check a result.
void Exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", err ? err : "?", sql.c_str());
    std::exit(1);
  }
}

// Opens an existing file only (no create flag) and exits if that fails; the 10 s busy timeout
// waits out other connections' locks instead of failing at once.
sqlite3* OpenRaw(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(1);
  }
  sqlite3_busy_timeout(db, 10000);
  cjk::RegisterTokenizer(db);  // the full-text index's triggers tokenize the items written
  return db;
}

// Returns the first column of each row as text; a statement that does not prepare yields an empty
// list rather than an exit.
std::vector<std::string> Strings(sqlite3* db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) return out;
  while (sqlite3_step(q) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
  sqlite3_finalize(q);
  return out;
}

// The statistics rows of the item tables as the shipped file carries them, for the
// indexes the filled file has.
void CopyShippedStatistics(sqlite3* db, const std::string& shipped) {
  Exec(db, "ATTACH DATABASE '" + shipped + "' AS shipped");
  Exec(db, "ANALYZE seltab");  // makes sqlite_stat1 when the file has none yet
  // Clears the item tables' rows first so the insert below leaves one row per index instead of
  // adding a second.
  Exec(db, "DELETE FROM main.sqlite_stat1 WHERE tbl IN ('newstab','blogstab','keystrings')");
  // Only rows for indexes this file actually has are copied, so a shipped row for an index the
  // file lacks is not carried over.
  Exec(db,
       "INSERT INTO main.sqlite_stat1(tbl,idx,stat) SELECT tbl,idx,stat FROM shipped.sqlite_stat1 WHERE tbl IN "
       "('newstab','blogstab','keystrings') AND idx IN (SELECT name FROM main.sqlite_master WHERE type='index')");
  Exec(db, "DETACH DATABASE shipped");
}

// Defaults from the header; only TakeItemsOption changes them.
int g_items = kItems;
int g_days = kDays;

// What the schema upgrade adds for the full-text search (common/store/fulltext_schema.h).
void DropFulltext(sqlite3* db) {
  // Dropping the triggers means the fill's inserts fire none of them; IF EXISTS makes each drop a
  // no-op on a file that never had the object.
  for (const char* trigger : {"newstab_fts_insert", "newstab_fts_delete", "newstab_fts_update", "blogstab_fts_insert",
                              "blogstab_fts_delete", "blogstab_fts_update", "newstab_counts_insert",
                              "newstab_counts_delete", "newstab_counts_update", "newstab_daycounts_insert",
                              "newstab_daycounts_delete", "newstab_daycounts_update_old", "newstab_daycounts_update_new"})
    Exec(db, std::string("DROP TRIGGER IF EXISTS ") + trigger);
  Exec(db, "DROP VIEW IF EXISTS clsnewstab_counts");
  Exec(db, "DROP TABLE IF EXISTS newstab_counts");
  Exec(db, "DROP VIEW IF EXISTS clsnewstab_daycounts");
  Exec(db, "DROP TABLE IF EXISTS newstab_daycounts");
  Exec(db, "DROP TABLE IF EXISTS newstab_fts");
  Exec(db, "DROP TABLE IF EXISTS blogstab_fts");
  Exec(db, "DROP VIEW IF EXISTS newstab_fts_items");
  for (const char* table : {"newstab_fts_pending", "newstab_fts_upto", "blogstab_fts_pending", "blogstab_fts_upto"})
    Exec(db, std::string("DROP TABLE IF EXISTS ") + table);
}

}  // namespace

int Items() { return g_items; }

int Days() { return g_days; }

// Removes each "--items N" or "--days N" pair and shifts the rest down, so positional arguments
// read as if the option were absent. For "prog --items 5000 a.mdb", argc goes from 4 to 2 and
// argv[1] becomes "a.mdb". The index i is not advanced after a removal, so the shifted argument is
// examined too; a trailing name with no value is left in place.
void TakeItemsOption(int& argc, char** argv) {
  for (int i = 1; i + 1 < argc;) {
    const std::string name = argv[i];
    if (name != "--items" && name != "--days") {
      ++i;
      continue;
    }
    // At most 24,000 days keeps the seconds of the span within the generator's 32 bits.
    if (name == "--items") g_items = std::max(1, std::atoi(argv[i + 1]));
    else g_days = std::clamp(std::atoi(argv[i + 1]), 1, 24000);
    for (int k = i; k + 2 <= argc; ++k) argv[k] = argv[k + 2];
    argc -= 2;
  }
}

// The fill dates every item back from this fixed moment, and the benches fix the clock to it.
DateTime FillNow() { return DateTime::FromParts(2026, 12, 1, 12, 0, 0); }

// One name per category and keyword pair; for example, Keyword(3, 4) gives "关键词3_4".
std::string Keyword(int c, int k) { return "关键词" + std::to_string(c) + "_" + std::to_string(k); }
std::string Category(int c) { return "分类" + std::to_string(c); }

// Each call removes the earlier folder of that name and starts from a fresh copy of the shipped
// file, with the program folder pointed at it.
std::string FreshProgramFolder(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(ShippedDatabase(), folder / "news.mdb");
  SetProgramFolder(folder.string() + "/");
  return folder.string();
}

// Cuts the executable's path at its last '/' and appends the relative data path.
std::string ShippedDatabase() {
  const std::string exe = ExecutablePath();
  return exe.substr(0, exe.find_last_of('/')) + "/../data/news.mdb";
}
// The name encodes the options, so each combination gets its own cache; for example, --items 5000
// gives /tmp/newsdesk-bench-5000.mdb, and --days 60 adds "-60d".
std::string FilledDatabase() {
  const std::string days = g_days == kDays ? "" : "-" + std::to_string(g_days) + "d";
  if (g_items == kItems && days.empty()) return "/tmp/newsdesk-bench-1m.mdb";
  return "/tmp/newsdesk-bench-" + std::to_string(g_items) + days + ".mdb";
}

void EnsureFilled(const std::string& shipped, const std::string& path) {
  // A file already at path is reused as it is, whatever item count it was filled with.
  if (std::filesystem::exists(path)) return;
  std::printf("filling %s with %d items over %d days (once; later runs reuse it)...\n", path.c_str(), g_items,
              g_days);
  // Nothing appears at path until the final rename, so an interrupted fill leaves only the part
  // file, which the next run removes and starts again.
  const std::string part = path + ".filling";
  std::filesystem::remove(part);
  std::filesystem::copy_file(shipped, part);
  sqlite3* db = OpenRaw(part);
  Exec(db, "PRAGMA synchronous=OFF");
  // A negative cache_size is in KiB, so this is about 400 MB.
  Exec(db, "PRAGMA cache_size=-400000");
  DropFulltext(db);
  // The item indexes are dropped while filling and made again afterwards (much
  // faster than keeping them up to date row by row); dropping an index drops its
  // statistics too, so they are put back below as the shipped file has them.
  const std::vector<std::string> names =
      Strings(db, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='newstab' AND sql IS NOT NULL");
  const std::vector<std::string> indexes =
      Strings(db, "SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name='newstab' AND sql IS NOT NULL");
  for (const auto& n : names) Exec(db, "DROP INDEX " + n);
  Exec(db, "BEGIN");
  for (int c = 1; c <= kCategories; ++c) {
    Exec(db, "INSERT INTO clstab(clsid,cls,iord) VALUES(" + std::to_string(c) + ",'" + Category(c) + "'," +
                 std::to_string(c) + ")");
    for (int k = 1; k <= kKeywordsPerCategory; ++k)
      Exec(db, "INSERT INTO keystrings(keyword,clsid,isvalid,source) VALUES('" + Keyword(c, k) + "'," +
                   std::to_string(c) + ",1,'系统内置')");
  }
  // One subscription topic and page; every blogstab row below uses keyid 1.
  Exec(db, "INSERT INTO OrderTop(id,TopName,iord) VALUES(1,'订阅',2)");
  Exec(db, "INSERT INTO OrderPage(id,webname,website,topid,isvalid,cjfs) VALUES(1,'网页','http://p',1,1,'快速采集')");
  sqlite3_stmt* st = nullptr;
  // Ten bound values per item; userdefine is always 0.
  sqlite3_prepare_v2(db,
                     "INSERT INTO newstab(keyid,keyword,title,bt,dtime,nrzy,url,source,cjdate,zt,newstype,userdefine) "
                     "VALUES(?,?,?,?,?,?,?,?,?,?,?,0)",
                     -1, &st, nullptr);
  sqlite3_stmt* blog = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO blogstab(keyid,title,dtime,url,source,zt) VALUES(1,?,?,?,'网页',?)", -1, &blog,
                     nullptr);
  // The fixed seed makes every fill with the same options produce the same items.
  std::mt19937 rnd(7);
  const DateTime now = FillNow();
  for (int i = 0; i < g_items; ++i) {
    int c = 1 + rnd() % kCategories, k = 1 + rnd() % kKeywordsPerCategory;
    std::string kw = Keyword(c, k);
    std::string head, tail;
    for (int w = 0; w < 3; ++w) head += kWords[rnd() % 30];
    for (int w = 0; w < 3; ++w) tail += kWords[rnd() % 30];
    // Every 5000th item carries a search term no other item has; 1,000,000 items give 200 of them.
    if (i % 5000 == 17) head += "台风", tail += " Typhoon";
    std::string bt = head + kw + tail;
    std::string title = head + "<em>" + kw + "</em>" + tail;
    std::string summary = bt + "，" + bt + "。";
    // Picks a second within the span; the 24,000-day cap keeps days * 86400 (at most
    // 2,073,600,000) within 32 bits.
    DateTime when = now.AddSeconds(-static_cast<double>(rnd() % (static_cast<unsigned>(g_days) * 86400u)));
    std::string dtime = FormatDateTimeFull(when), day = FormatDate(when) + " 00:00:00";
    std::string url = "http://news.example.com/" + std::to_string(i) + ".html";
    // About one item in a hundred is left with zt 0, which is what the new-item counts select.
    int zt = rnd() % 100 == 0 ? 0 : 1;
    // Numbers keyword pairs from 1 in the order the keystrings rows were inserted above.
    sqlite3_bind_int(st, 1, (c - 1) * kKeywordsPerCategory + k);
    sqlite3_bind_text(st, 2, kw.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, bt.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, dtime.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, summary.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 7, url.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 8, "新浪网", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 9, day.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 10, zt);
    sqlite3_bind_text(st, 11, kTypes[rnd() % 20], -1, SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_reset(st);
    // With 1,000,000 items this adds 10,000 blogstab rows, each with a url that differs from its
    // newstab item by "#b".
    if (i % 100 == 0) {  // a few subscription items too
      const std::string blogUrl = url + "#b";
      sqlite3_bind_text(blog, 1, bt.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(blog, 2, dtime.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(blog, 3, blogUrl.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(blog, 4, zt);
      sqlite3_step(blog);
      sqlite3_reset(blog);
    }
  }
  sqlite3_finalize(st);
  sqlite3_finalize(blog);
  Exec(db, "COMMIT");
  // Rebuilt from the saved CREATE statements once all rows are in.
  for (const auto& sql : indexes) Exec(db, sql);
  CopyShippedStatistics(db, shipped);
  // Moves everything from the write-ahead log into the main file, so the renamed file is complete
  // without a -wal file under the old name.
  Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_close(db);
  std::filesystem::rename(part, path);
}

// Checkpoints the source so its main file holds everything, then removes any old copy with its
// -wal and -shm files so no stale log is applied to the new copy.
void CopyDatabase(const std::string& from, const std::string& copy) {
  sqlite3* db = OpenRaw(from);
  Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_close(db);
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(copy + suffix);
  std::filesystem::copy_file(from, copy);
}

void WithoutFulltext(const std::string& path) {
  sqlite3* db = OpenRaw(path);
  DropFulltext(db);
  Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_close(db);
}

const std::vector<Statistics>& AllStatistics() {
  static const std::vector<Statistics> all = {Statistics::None, Statistics::Shipped, Statistics::Analyzed,
                                              Statistics::Sampled};
  return all;
}

const char* StatisticsName(Statistics s) {
  switch (s) {
    case Statistics::None:
      return "no statistics for newstab";
    case Statistics::Shipped:
      return "shipped statistics (as the upgrade leaves them)";
    case Statistics::Analyzed:
      return "statistics of a full ANALYZE";
    case Statistics::Sampled:
      return "statistics of a sampled ANALYZE (analysis_limit=400; the programs analyse in full)";
  }
  return "";
}

// None and Sampled remove only the newstab rows, leaving the other tables' statistics as they
// were.
void SetStatistics(const std::string& path, const std::string& shipped, Statistics s) {
  sqlite3* db = OpenRaw(path);
  switch (s) {
    case Statistics::None:
      Exec(db, "ANALYZE seltab");
      Exec(db, "DELETE FROM sqlite_stat1 WHERE tbl='newstab'");
      break;
    case Statistics::Shipped:
      CopyShippedStatistics(db, shipped);
      break;
    case Statistics::Analyzed:
      // A limit of 0 means no limit, so every row of every table is analysed.
      Exec(db, "PRAGMA analysis_limit=0");
      Exec(db, "ANALYZE");
      break;
    case Statistics::Sampled:
      Exec(db, "ANALYZE seltab");
      Exec(db, "DELETE FROM sqlite_stat1 WHERE tbl='newstab'");
      // With a limit, ANALYZE looks at about 400 rows of each index.
      Exec(db, "PRAGMA analysis_limit=400");
      Exec(db, "ANALYZE newstab");
      break;
  }
  sqlite3_close(db);
}

}  // namespace bench
