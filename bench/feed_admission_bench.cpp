// Feed throughput: a 500-entry RSS feed read and every entry admitted as a source's
// candidate (keyword test, duplicate statement, the similar-title walk over the
// 5,000 stored titles of the keyword, the insert), simnum 75, no pauses.
// Run: NEWSDESK_PACE=0 bench_feed_admission_bench [entries]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/bench_database.h"
#include "collector/feeds/entry_admission.h"
#include "collector/feeds/feed_reader.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"

namespace fs = std::filesystem;

namespace {

// "暴雨" and eight ideographs picked by n from the common range: titles that share
// little, so every entry walks all 5,000 stored titles and is stored.
std::string Title(const char* stem, int n, bool fresh) {
  std::string t = stem;
  unsigned state = static_cast<unsigned>(n) * 2654435761u + (fresh ? 97u : 13u);
  for (int k = 0; k < 8; ++k) {
    state = state * 1103515245u + 12345u;
    const unsigned cp = 0x4E00 + (state >> 8) % 20900u;
    t += static_cast<char>(0xE0 | (cp >> 12));
    t += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    t += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return t;
}

void FillStoredTitles(sqlite3* db) {
  sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into newstab(keyid,keyword,title,bt,dtime,url,source,newstype,zt,userdefine) "
                     "values(1,'暴雨',?,?,?,?,'滨江晚报','新闻',0,1)",
                     -1, &st, nullptr);
  for (int n = 0; n < 5000; ++n) {
    char when[32];
    std::snprintf(when, sizeof when, "2026-12-%02d %02d:%02d:00", 1 + n % 10, n % 24, n % 60);
    const std::string title = Title("暴雨", n, false);
    const std::string url = "http://news.binjiang.example/old/" + std::to_string(n) + ".html";
    sqlite3_bind_text(st, 1, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, when, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, url.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
}

std::string Feed(int entries) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>b</title>";
  for (int n = 0; n < entries; ++n) {
    char when[64];
    std::snprintf(when, sizeof when, "%02d Dec 2026 %02d:%02d:00 +0800", 1 + n % 10, n % 24, n % 60);
    xml += "<item><title>" + Title("暴雨", n, true) + "</title><link>/yaowen/" + std::to_string(n) +
           ".html</link><description><![CDATA[<p>" + Title("城区", n, true) + "，交通受阻。</p>]]></description>"
           "<pubDate>" + when + "</pubDate></item>";
  }
  return xml + "</channel></rss>";
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::atoi(argv[1]) : 500;
  const fs::path folder = bench::FreshProgramFolder("feed-admission-bench");
  SetFixedNow(DateTime::FromParts(2026, 12, 12, 12, 0, 0));

  Connection db((folder / "news.mdb").string());
  db.Execute("delete from newstab");
  db.Execute("delete from keystrings");
  db.Execute("insert into keystrings(id,keyword,clsid,isvalid,source) values(1," + Q("暴雨"_gbk) + ",1,true," +
             Q("默认"_gbk) + ")");
  FillStoredTitles(db.Handle());

  CollectorSettings settings = CollectorSettings::Defaults();
  settings.simnum = 75;
  settings.days = 30;
  settings.multiKey = "每关键词各采集一次"_gbk;
  const std::string feed = Feed(entries);

  const auto readStart = std::chrono::steady_clock::now();
  const auto read = ReadFeed(feed, "application/rss+xml", "http://news.binjiang.example/rss.xml");
  const double readSeconds = Seconds(readStart);
  if (!read || static_cast<int>(read->size()) != entries) {
    std::fprintf(stderr, "the feed was not read\n");
    return 1;
  }
  const auto admitStart = std::chrono::steady_clock::now();
  const EntryAdmission result =
      AdmitSourceEntries(db, settings, {"滨江晚报"_gbk, "新闻"_gbk, "默认"_gbk}, *read);
  const double admitSeconds = Seconds(admitStart);
  std::printf("feed of %d entries (%zu bytes): read in %.3f s (%.0f entries/s)\n", entries, feed.size(), readSeconds,
              entries / readSeconds);
  std::printf("admission against 5,000 stored titles: %d offered, %d stored in %.3f s\n", result.offered,
              result.stored, admitSeconds);
  std::printf("read and admitted: %.1f entries/s\n", entries / (readSeconds + admitSeconds));
  return 0;
}
