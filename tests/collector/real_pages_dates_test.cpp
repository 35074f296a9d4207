// Real Chinese article pages (shared/fixtures/real/pages, with the publication times
// their collections give in truth.tsv) served from a loopback server and read by the
// subscribed page line (快速采集) and the user-defined source line (depth 1): every page
// is stored with the right day and the right minute. Pages in China and Taiwan are
// dated in local time eight hours east of UTC, and so is the collector's clock here.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "collector/admission/collector_settings.h"
#include "collector/lines/order_line.h"
#include "collector/lines/web_line.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/text/page_text.h"
#include "common/text/stated_time.h"
#include "tests/support/fake_server.h"
#include "tests/support/local_zone.h"
#include "tests/support/real_fixtures.h"
#include "tests/support/temp_program_folder.h"

namespace {

struct TruthRow {
  std::string file;
  std::string code;  // "b01"
  DateTime time;
  bool hasTime = false;  // the collection states a minute, not just a day
  std::string charset;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  for (std::string cell; std::getline(ss, cell, '\t');) out.push_back(cell);
  return out;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t p; (p = text.find(from)) != std::string::npos;) text.replace(p, from.size(), to);
  return text;
}

// The article rows of truth.tsv ("2021-1-29 13:18", "2019年09月07日 04:04", "2022-01-27").
std::vector<TruthRow> ReadTruth(const std::string& dir) {
  std::vector<TruthRow> rows;
  std::stringstream ss(ReadFile(dir + "truth.tsv"));
  std::string line;
  std::getline(ss, line);  // the header
  while (std::getline(ss, line)) {
    const std::vector<std::string> cells = SplitTabs(line);
    if (cells.size() < 5 || !cells[0].starts_with("b")) continue;
    const std::string written = Replace(Replace(Replace(cells[1], "年", "-"), "月", "-"), "日", "");
    const std::optional<DateTime> t = ParseStatedTime(written);
    if (!t) continue;
    rows.push_back({cells[0], cells[0].substr(0, 3), *t, written.find(':') != std::string::npos, cells[4]});
  }
  return rows;
}

// The stored time of every page, by its code; pages not stored are absent.
using StoredTimes = std::map<std::string, DateTime>;

struct Figures {
  int pages = 0, stored = 0, rightDay = 0, withMinute = 0, rightMinute = 0;
  std::vector<std::string> wrong;  // "b10 stored 2019-09-07 06:52:51"
};

Figures Measure(const std::vector<TruthRow>& truth, const StoredTimes& stored) {
  Figures f;
  for (const TruthRow& row : truth) {
    ++f.pages;
    if (row.hasTime) ++f.withMinute;
    const auto it = stored.find(row.code);
    if (it == stored.end()) {
      f.wrong.push_back(row.code + " not stored");
      continue;
    }
    ++f.stored;
    const std::string got = FormatDateTimeFull(it->second);
    const std::string want = FormatDateTimeFull(row.time);
    const bool day = got.substr(0, 10) == want.substr(0, 10);
    const bool minute = day && got.substr(11, 5) == want.substr(11, 5);
    f.rightDay += day;
    f.rightMinute += row.hasTime && minute;
    if (!day || (row.hasTime && !minute)) f.wrong.push_back(row.code + " stored " + got + ", truth " + want);
  }
  return f;
}

void Report(const char* line, const Figures& f) {
  std::cout << line << ": stored " << f.stored << "/" << f.pages << ", right day " << f.rightDay << "/" << f.pages
            << ", right minute " << f.rightMinute << "/" << f.withMinute << "\n";
  for (const std::string& w : f.wrong) std::cout << "  " << w << "\n";
}

class RealPagesDates : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = RealFixturesDir();
    if (dir.empty()) GTEST_SKIP() << "shared/fixtures/real is not beside the source tree";
    dir += "pages/";
    truth = ReadTruth(dir);
    ASSERT_EQ(truth.size(), 19u);
    zone.emplace("CST-8");
    SetFixedNow(DateTime::FromParts(2026, 12, 12, 12, 0, 0));
    std::string list = "<html><head><title>list</title></head><body><div>\n";
    for (const TruthRow& row : truth) {
      server.Route("/a/" + row.file, FakeServer::Page(ReadFile(dir + row.file), row.charset));
      list += "<a href=\"/a/" + row.file + "\">" + Title(row) + "</a><br>\n";
    }
    server.Route("/list.html", FakeServer::Page(list + "</div></body></html>", "GBK"));
    db = std::make_unique<Connection>(folder.DbPath());
    for (const char* table : {"newstab", "blogstab", "keystrings", "filterstring"})
      db->Execute(std::string("delete from ") + table);
    db->Execute("insert into keystrings(keyword,clsid,isvalid,source) values(" + Q("测量"_gbk) + ",1,true," +
                Q("系统内置,默认"_gbk) + ")");
    settings.days = 10000;
    settings.simnum = 100;  // the titles differ only in their page's code
    settings.multiKey = "每关键词各采集一次"_gbk;
    settings.matchMode = "模糊匹配"_gbk;
    settings.matchScope = "标题匹配"_gbk;
  }
  void TearDown() override { ClearFixedNow(); }

  // Wide enough (more than 10) to make every linked page an article.
  static std::string Title(const TruthRow& row) { return "真实新闻页面发布时间测量"_gbk + row.code; }

  StoredTimes Stored(const std::string& sql) {
    StoredTimes out;
    for (Recordset rs = db->Open(sql); !rs.Eof(); rs.Next()) {
      const std::string url = rs["url"].AsString();
      const std::size_t at = url.find("/a/");
      if (at != std::string::npos) out[url.substr(at + 3, 3)] = rs["dtime"].AsDateTime();
    }
    return out;
  }

  std::string dir;
  std::vector<TruthRow> truth;
  std::optional<LocalZone> zone;
  FakeServer server;
  TempProgramFolder folder;
  std::unique_ptr<Connection> db;
  CollectorSettings settings;
};

TEST_F(RealPagesDates, SubscribedPageLineStoresEveryPageWithItsPublicationMinute) {
  SubscriptionCrawl crawl(*db, settings, nullptr, nullptr);
  crawl.Crawl(SubscribedPage{7, "真实页面"_gbk, server.Url("/list.html"), "快速采集"_gbk});
  const Figures f = Measure(truth, Stored("select url,dtime from blogstab where keyid=7"));
  Report("subscribed page line", f);
  EXPECT_EQ(f.rightDay, f.pages);
  EXPECT_EQ(f.rightMinute, f.withMinute);
  EXPECT_TRUE(f.wrong.empty());
}

TEST_F(RealPagesDates, SourceLineStoresEveryPageWithItsPublicationMinute) {
  WebSource source;
  source.id = 1;
  source.webname = "真实页面"_gbk;
  source.website = server.Url("/list.html");
  source.newstype = "新闻"_gbk;
  source.idepth = 1;
  source.groupname = "默认"_gbk;
  SourceCrawl crawl(*db, settings, nullptr, nullptr);
  crawl.Crawl(source);
  const Figures f = Measure(truth, Stored("select url,dtime from newstab"));
  Report("user-defined source line", f);
  EXPECT_EQ(f.rightDay, f.pages);
  EXPECT_EQ(f.rightMinute, f.withMinute);
  EXPECT_TRUE(f.wrong.empty());
}

}  // namespace
