// The store on 1,000,000 items: the new-item counts, one overview page, page 1 and
// the last page of a keyword page, and 10,000 inserts through a recordset; each
// query also written by hand directly against SQLite, to show the cost of the
// translation layer. Medians of several runs.
//
//   bench_store_bench [shipped news.mdb] [cache file]
// The filled database is kept in the cache file (default /tmp/newsdesk-bench-1m.mdb)
// and reused by later runs.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/store/upgrade_schema.h"

namespace {

constexpr int kItems = 1000000;
constexpr int kCategories = 20;
constexpr int kKeywordsPerCategory = 10;
constexpr int kRuns = 11;
const DateTime kNow = DateTime::FromParts(2026, 12, 1, 12, 0, 0);

const char* const kWords[] = {"发布", "市场", "公司", "政策", "增长", "调查", "专家", "表示", "今年", "城市",
                              "经济", "投资", "技术", "消费者", "价格", "上涨", "下跌", "会议", "报告", "企业",
                              "银行", "股市", "环境", "教育", "医疗", "改革", "创新", "发展", "数据", "网络"};
const char* const kTypes[] = {"新闻", "新闻", "新闻", "新闻", "新闻", "新闻", "新闻", "新闻", "新闻", "新闻",
                              "博客", "博客", "博客", "论坛", "论坛", "论坛", "贴吧", "微博", "微博", "微博"};

std::string Keyword(int c, int k) { return "关键词" + std::to_string(c) + "_" + std::to_string(k); }
std::string Category(int c) { return "分类" + std::to_string(c); }

void Exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", err, sql.c_str());
    std::exit(1);
  }
}

// Fills a copy of the shipped database by hand (fast, one transaction).
void Fill(const std::string& shipped, const std::string& path) {
  std::printf("filling %s with %d items (once; later runs reuse it)...\n", path.c_str(), kItems);
  std::filesystem::copy_file(shipped, path, std::filesystem::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  Exec(db, "PRAGMA synchronous=OFF");
  Exec(db, "PRAGMA cache_size=-400000");
  // The item indexes are dropped while filling and made again afterwards.
  std::vector<std::string> indexes;
  {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT name,sql FROM sqlite_master WHERE type='index' AND tbl_name='newstab' AND sql "
                           "IS NOT NULL", -1, &q, nullptr);
    std::vector<std::string> names;
    while (sqlite3_step(q) == SQLITE_ROW) {
      names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
      indexes.push_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 1)));
    }
    sqlite3_finalize(q);
    for (const auto& n : names) Exec(db, "DROP INDEX " + n);
  }
  Exec(db, "BEGIN");
  for (int c = 1; c <= kCategories; ++c) {
    Exec(db, "INSERT INTO clstab(clsid,cls,iord) VALUES(" + std::to_string(c) + ",'" + Category(c) + "'," +
                 std::to_string(c) + ")");
    for (int k = 1; k <= kKeywordsPerCategory; ++k)
      Exec(db, "INSERT INTO keystrings(keyword,clsid,isvalid,source) VALUES('" + Keyword(c, k) + "'," +
                   std::to_string(c) + ",1,'系统内置')");
  }
  Exec(db, "INSERT INTO OrderTop(id,TopName,iord) VALUES(1,'订阅',2)");
  Exec(db, "INSERT INTO OrderPage(id,webname,website,topid,isvalid,cjfs) VALUES(1,'网页','http://p',1,1,'快速采集')");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO newstab(keyid,keyword,title,bt,dtime,nrzy,url,source,cjdate,zt,newstype,userdefine) "
                     "VALUES(?,?,?,?,?,?,?,?,?,?,?,0)",
                     -1, &st, nullptr);
  std::mt19937 rnd(7);
  for (int i = 0; i < kItems; ++i) {
    int c = 1 + rnd() % kCategories, k = 1 + rnd() % kKeywordsPerCategory;
    std::string kw = Keyword(c, k);
    std::string head, tail;
    for (int w = 0; w < 3; ++w) head += kWords[rnd() % 30];
    for (int w = 0; w < 3; ++w) tail += kWords[rnd() % 30];
    std::string bt = head + kw + tail;
    std::string title = head + "<em>" + kw + "</em>" + tail;
    std::string summary = bt + "，" + bt + "。";
    DateTime when = kNow.AddSeconds(-static_cast<double>(rnd() % (30 * 86400)));
    std::string dtime = FormatDateTimeFull(when), day = FormatDate(when) + " 00:00:00";
    std::string url = "http://news.example.com/" + std::to_string(i) + ".html";
    int zt = rnd() % 100 == 0 ? 0 : 1;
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
    if (i % 100 == 0) {  // a few subscription items too
      sqlite3_stmt* b = nullptr;
      sqlite3_prepare_v2(db, "INSERT INTO blogstab(keyid,title,dtime,url,source,zt) VALUES(1,?,?,?,'网页',?)", -1, &b,
                         nullptr);
      sqlite3_bind_text(b, 1, bt.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(b, 2, dtime.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(b, 3, (url + "#b").c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(b, 4, zt);
      sqlite3_step(b);
      sqlite3_finalize(b);
    }
  }
  sqlite3_finalize(st);
  Exec(db, "COMMIT");
  for (const auto& sql : indexes) Exec(db, sql);
  sqlite3_close(db);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double TimeMs(const std::function<void()>& f) {
  auto a = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

// A hand-written query straight on SQLite: every row and column read into strings.
size_t HandQuery(sqlite3* db, const std::string& utf8) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, utf8.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sqlite3_errmsg(db), utf8.c_str());
    std::exit(1);
  }
  std::vector<std::vector<std::string>> rows;
  int n = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < n; ++i) {
      const unsigned char* t = sqlite3_column_text(st, i);
      row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(st);
  return rows.size();
}

struct Pair {
  std::string name;
  std::vector<std::string> jet;    // UTF-8 Jet statements, run through the store
  std::vector<std::string> hand;   // UTF-8 SQLite statements, run by hand
};

void Report(Connection& store, sqlite3* raw, const Pair& p) {
  std::vector<std::string> jetGbk;
  for (const auto& s : p.jet) jetGbk.push_back(Utf8ToGbk(s));
  std::vector<double> t1, t2;
  size_t rowsStore = 0, rowsHand = 0;
  for (int r = 0; r < kRuns; ++r) {
    t1.push_back(TimeMs([&] {
      rowsStore = 0;
      for (const auto& s : jetGbk) rowsStore += store.Open(s).RecordCount();
    }));
    t2.push_back(TimeMs([&] {
      rowsHand = 0;
      for (const auto& s : p.hand) rowsHand += HandQuery(raw, s);
    }));
  }
  double a = Median(t1), b = Median(t2);
  std::printf("%-44s store %8.2f ms   hand-written %8.2f ms   ratio %5.2f   rows %zu%s\n", p.name.c_str(), a, b,
              b > 0 ? a / b : 0.0, rowsStore, rowsStore == rowsHand ? "" : "  (ROW COUNTS DIFFER)");
}

}  // namespace

int main(int argc, char** argv) {
  std::string exeDir = ExecutablePath().substr(0, ExecutablePath().find_last_of('/'));
  std::string shipped = argc > 1 ? argv[1] : exeDir + "/../data/news.mdb";
  std::string path = argc > 2 ? argv[2] : "/tmp/newsdesk-bench-1m.mdb";
  if (!std::filesystem::exists(path)) Fill(shipped, path);
  SetFixedNow(kNow);

  Connection store(path);
  // As the client does at every start (adds our indexes to a cache of an older build).
  if (!UpgradeSchema(store, [](const std::string& m) { std::fprintf(stderr, "%s\n", GbkToUtf8(m).c_str()); }))
    return 1;
  sqlite3* raw = nullptr;
  sqlite3_open(path.c_str(), &raw);
  sqlite3_busy_timeout(raw, 10000);

  const std::string L = "keyword,userdefine,title,bt,id,dtime,nrzy,url,source,nr,zt,clsid,newstype";
  const std::string T = "'新闻','论坛','贴吧','博客','微信'";
  const std::string TW = "'新闻','论坛','贴吧','微博','博客','微信'";
  const std::string D = "15";
  const std::string cutoff = "'" + FormatDateTimeFull(kNow.AddDays(-15)) + "'";

  // Each query as the store receives it (Jet) and as one would write it for SQLite by hand.
  Pair count{"new-item count (CountNewItems, 2 queries)",
             {"select id from clsnewstab where zt=0  and newstype in (" + TW + ") and dtime>now-" + D,
              "select id from vworder where zt=0   and dtime>now-" + D},
             {"SELECT id FROM clsnewstab WHERE zt=0 AND newstype IN (" + TW + ") AND dtime>" + cutoff,
              "SELECT id FROM vworder WHERE zt=0 AND dtime>" + cutoff}};

  Pair overviewCount{"overview page: item count",
                     {"select count(1) as tot from newstab where newstype<>'微博'"},
                     {"SELECT count(*) FROM newstab WHERE newstype<>'微博'"}};
  Pair overview{"overview page: items (2 queries per category)", {}, {}};
  for (int c = 1; c <= kCategories; ++c) {
    std::string C = std::to_string(c);
    overview.jet.push_back("select top 10 " + L + " from clsnewstab where newstype='新闻' and dtime>now()-" + D +
                           " and clsid=" + C + "     order by dtime  desc,id desc");
    overview.jet.push_back("select top 10 " + L + " from clsnewstab where newstype in (" + T +
                           ") and newstype<>'新闻'  and dtime>now()-" + D + "  and clsid=" + C +
                           "   order by dtime  desc,id desc");
    overview.hand.push_back("SELECT " + L + " FROM clsnewstab WHERE newstype='新闻' AND dtime>" + cutoff +
                            " AND clsid=" + C + " ORDER BY dtime DESC,id DESC LIMIT 10");
    overview.hand.push_back("SELECT " + L + " FROM clsnewstab WHERE newstype IN (" + T +
                            ") AND newstype<>'新闻' AND dtime>" + cutoff + " AND clsid=" + C +
                            " ORDER BY dtime DESC,id DESC LIMIT 10");
  }

  const std::string K = "'" + Keyword(3, 4) + "'";
  const std::string W = "newstype='新闻' and dtime>now()-" + D + " and keyword=" + K;
  const std::string handW = "newstype='新闻' AND dtime>" + cutoff + " AND keyword=" + K;
  Pair page1{"keyword page 1 (2 counts + 200 items)",
             {"select count(1) as tot from clsnewstab where " + W,
              "select count(1) as tot from newstab where newstype<>'微博' and keyword=" + K,
              "select top 200 " + L + " from clsnewstab where " + W + " order by dtime  desc"},
             {"SELECT count(*) FROM clsnewstab WHERE " + handW,
              "SELECT count(*) FROM newstab WHERE newstype<>'微博' AND keyword=" + K,
              "SELECT " + L + " FROM clsnewstab WHERE " + handW + " ORDER BY dtime DESC LIMIT 200"}};
  // The last page: how many items, then the nested form of the paging rule.
  Recordset cnt = store.Open(Utf8ToGbk("select count(1) as tot from clsnewstab where " + W));
  int m1 = cnt.FieldAt(0).AsInt(), P = 200, pages = std::max(1, (m1 + P - 1) / P), k = m1 - P * (pages - 1);
  Pair last{"keyword page, last page (nested top)",
            {"select " + L + " from (select top " + std::to_string(k) + " " + L + " from ( select top " +
             std::to_string(P * pages) + " " + L + " from  clsnewstab where " + W +
             "    order by dtime  desc ) order by dtime )  order by dtime  desc "},
            {"SELECT " + L + " FROM (SELECT " + L + " FROM (SELECT " + L + " FROM clsnewstab WHERE " + handW +
             " ORDER BY dtime DESC LIMIT " + std::to_string(P * pages) + ") ORDER BY dtime LIMIT " +
             std::to_string(k) + ") ORDER BY dtime DESC"}};

  std::printf("%d items, %d keywords in %d categories, medians of %d runs\n", kItems,
              kCategories * kKeywordsPerCategory, kCategories, kRuns);
  Report(store, raw, count);
  Report(store, raw, overviewCount);
  Report(store, raw, overview);
  Report(store, raw, page1);
  std::printf("  (keyword has %d news items in the window: %d pages)\n", m1, pages);
  Report(store, raw, last);

  // 10,000 inserts as the collection lines make them, then removed again.
  std::int64_t before = store.Scalar("select max(id) from newstab").raw().index() == 1
                            ? std::get<std::int64_t>(store.Scalar("select max(id) from newstab").raw())
                            : 0;
  double insertMs = TimeMs([&] {
    for (int i = 0; i < 10000; ++i) {
      Recordset rs = store.Open(
          "select id,keyid,keyword,title,dtime,nrzy,url,source,cjdate,nr,zt,newstype,userdefine,bt   from newstab "
          "where 1=2");
      rs.Append();
      rs.Set("keyword", Utf8ToGbk(Keyword(1, 1)));
      rs.Set("title", Utf8ToGbk("插入的标题 ") + std::to_string(i));
      rs.Set("bt", Utf8ToGbk("插入的标题 ") + std::to_string(i));
      rs.Set("dtime", Value(kNow));
      rs.Set("url", "http://insert.example.com/" + std::to_string(i));
      rs.Set("newstype", Utf8ToGbk("新闻"));
      rs.Post();
    }
  });
  std::printf("%-44s store %8.2f ms in all, %.3f ms each\n", "10,000 inserts through append/post", insertMs,
              insertMs / 10000);
  store.Execute("delete from newstab where id>" + std::to_string(before));
  sqlite3_close(raw);
  return 0;
}
