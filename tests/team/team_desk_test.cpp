// A team's desk end to end: two collectors (the built gleanery, each in its own
// program folder) and two analysts' clients on one server database, against the
// crawl tests' fixture site on loopback. The collectors start together; once the
// information source's items are stored the server is restarted, and only then does
// the subscribed page answer, so that its items are stored after the restart.
//
// The collection runs once for the whole program (one ctest entry); the tests then
// read what it left. Tests marked "waits for" need the team store's later parts and
// skip themselves until those are in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "collector/admission/admission.h"
#include "collector/admission/collector_settings.h"
#include "tests/collector/crawl_site.h"
#include "tests/team/team_members.h"

namespace {

using Clock = std::chrono::steady_clock;
using Paths = std::multiset<std::string>;

const Paths kSourceItems = {"/news/c1.html", "/news/a1.html", "/news/a2.html", "other:/x.html", "/news/old.html"};
const Paths kPageItems = {"/news/a1.html",    "/news/s7.html",  "/news/nodate.html", "other:/x.html",
                          "/news/known.html", "/news/dup.html", "/news/e1.html"};

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

int Occurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// What the collection left, read once when it ended.
struct Collected {
  std::string conninfo;
  Paths news, pages;                 // newstab of the keyword, blogstab (every row)
  std::vector<long long> beforeRestart;  // newstab ids stored before the server restarted
  int survivedBeforeRestart = 0;     // of those, still there at the end
  bool sourceBeforeRestart = false;  // the source's items were all in before the restart
  bool pagesAfterRestart = false;    // the subscribed page's items came in after it
  int collectorsRunning = 0;         // gleanery processes alive at the end
};

class TeamDesk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(TeamCollector::Program())) {
      skip_ = "gleanery is not built: " + TeamCollector::Program();
      return;
    }
    cluster_ = PgCluster::Get();
    if (!cluster_) {
      skip_ = PgCluster::SkipReason();
      return;
    }
    site_ = std::make_unique<CrawlSite>();
    collected_ = std::make_unique<Collected>();
    collected_->conninfo = cluster_->NewShippedDatabase();
    RunCollectors(*collected_);
    // The clients' pages are written into this program folder's image/ (made last,
    // so it is the program folder of this process).
    clientFolder_ = std::make_unique<TempProgramFolder>();
  }
  static void TearDownTestSuite() {
    clientFolder_.reset();
    site_.reset();
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
  }

  static Paths StoredPaths(Connection& db, const std::string& sql) { return site_->StoredPaths<Paths>(db, sql); }
  static std::string NewsSql() { return "select url from newstab where keyword=" + Q("创新"_gbk); }

  static void PrepareDesk(Connection& db) {
    for (const char* table : {"newstab", "blogstab", "keystrings", "websource", "orderpage", "filterstring"})
      db.Execute(std::string("delete from ") + table);
    // Only the two crawl lines have work; items of any age are kept.
    db.Execute("update sysset set news=false,blog=false,bbs=false,tieba=false,weibo=false,days=36500,simnum=75,multiKey=" +
               Q("每关键词各采集一次"_gbk));
    db.Execute("insert into clstab(cls) values('c')");
    const int cls = db.Open("select max(clsid) as m from clstab")["m"].AsInt();
    db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values(" + Q("创新"_gbk) + "," +
               std::to_string(cls) + ",true," + Q("默认"_gbk) + ")");
    db.Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values(" +
               Q("示例新闻网"_gbk) + "," + Q(site_->Url("/index.html")) + "," + Q("新闻"_gbk) + ",1," + Q("默认"_gbk) +
               ",true)");
    site_->AddSubscribedPage(db);
  }

  // The fixture site's subscribed page as the site serves it.
  static std::string SubscribedPageText() {
    std::ifstream in(std::filesystem::path(NEWSDESK_FIXTURES) / "crawl" / "site" / "sub.html", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    for (std::size_t p; (p = text.find("{OTHER}")) != std::string::npos;) text.replace(p, 7, site_->other.BaseUrl());
    return text;
  }

  static void RunCollectors(Collected& out) {
    Connection db(StoreLocation{"", out.conninfo});
    PrepareDesk(db);
    const FakeServer::Reply subscribedPage = FakeServer::Page(SubscribedPageText());
    site_->site.Route("/sub.html", FakeServer::Status(404));  // answers only after the restart

    TeamCollector first(out.conninfo, site_->site), second(out.conninfo, site_->site);
    if (!first.Start() || !second.Start()) return;

    auto news = [&] { return StoredPaths(db, NewsSql()); };
    auto pages = [&] { return StoredPaths(db, "select url from blogstab"); };
    auto uniqueNews = [&] {
      const Paths p = news();
      return std::set<std::string>(p.begin(), p.end());
    };
    const std::set<std::string> sourceSet(kSourceItems.begin(), kSourceItems.end());
    out.sourceBeforeRestart = WaitUntil([&] { return uniqueNews() == sourceSet; }, std::chrono::seconds(60));
    for (Recordset rs = db.Open("select id from newstab"); !rs.Eof(); rs.Next())
      out.beforeRestart.push_back(rs["id"].AsInt64());

    const auto restart = Clock::now();
    if (!cluster_->Restart()) throw std::runtime_error("the test cluster did not restart");
    std::printf("[ restart  ] the server was down and up again in %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - restart).count()));
    site_->site.Route("/sub.html", subscribedPage);

    const std::set<std::string> pageSet(kPageItems.begin(), kPageItems.end());
    // The test's own connection went with the restart; the store reconnects it.
    auto uniquePages = [&] {
      try {
        const Paths p = pages();
        return std::set<std::string>(p.begin(), p.end());
      } catch (const StoreError&) {
        return std::set<std::string>();
      }
    };
    out.pagesAfterRestart = WaitUntil([&] { return uniquePages() == pageSet; }, std::chrono::seconds(30));
    // Both go on crawling the same site a few more passes: nothing is stored again.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    out.collectorsRunning = first.Running() + second.Running();
    first.Stop();
    second.Stop();

    out.news = news();
    out.pages = pages();
    std::printf("[ stored   ] newstab: %zu rows of %zu addresses; blogstab: %zu rows of %zu addresses\n", out.news.size(),
                std::set<std::string>(out.news.begin(), out.news.end()).size(), out.pages.size(),
                std::set<std::string>(out.pages.begin(), out.pages.end()).size());
    for (long long id : out.beforeRestart)
      out.survivedBeforeRestart += db.Open("select id from newstab where id=" + std::to_string(id)).Eof() ? 0 : 1;
  }

  // Every unread item the count counts: the keyword's items and the subscribed page's.
  static int AllItems(Connection& db) {
    return db.Open("select count(1) as n from newstab")["n"].AsInt() +
           db.Open("select count(1) as n from blogstab")["n"].AsInt();
  }

  // An item a collector stores through admission, as the lines do; returns when it is committed.
  static void StoreOneMoreItem(const std::string& conninfo, const std::string& title) {
    Connection db(StoreLocation{"", conninfo});
    CollectorSettings settings = CollectorSettings::Defaults();
    settings.days = 36500;
    settings.simnum = 75;
    settings.multiKey = "每关键词各采集一次"_gbk;
    AdmissionVariant variant;
    variant.duplicate = DuplicateRule::D1;
    variant.recent = RecentTitlesRule::S1;
    const int keyid = db.Open("select id from keystrings where keyword=" + Q("创新"_gbk))["id"].AsInt();
    NewItem item;
    item.title = Utf8ToGbk(title);
    item.bt = item.title;
    item.dtime = Now();
    item.url = "http://later.example/" + std::to_string(Clock::now().time_since_epoch().count());
    item.source = "s";
    item.newstype = "新闻"_gbk;
    ASSERT_EQ(AdmitCandidate(db, settings, variant, KeywordRow{keyid, "创新"_gbk}, item), Admission::Stored);
  }

  // Milliseconds from the insert until the client's status bar shows one more item,
  // or -1 when it did not within `limit`.
  static long long ArrivalMs(AnalystClient& client, int before, const Clock::time_point& inserted,
                             std::chrono::milliseconds limit) {
    if (!WaitUntil([&] { return client.ShownCount() > before; }, limit)) return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - inserted).count();
  }

  static inline std::string skip_;
  static inline PgCluster* cluster_ = nullptr;
  static inline std::unique_ptr<CrawlSite> site_;
  static inline std::unique_ptr<Collected> collected_;
  static inline std::unique_ptr<TempProgramFolder> clientFolder_;
};

TEST_F(TeamDesk, EveryItemOfTheSourceIsStoredAndKeptThroughTheRestart) {
  const Collected& c = *collected_;
  EXPECT_TRUE(c.sourceBeforeRestart) << "the source's items were not all stored before the restart";
  EXPECT_EQ(std::set<std::string>(c.news.begin(), c.news.end()),
            std::set<std::string>(kSourceItems.begin(), kSourceItems.end()));
  EXPECT_FALSE(c.beforeRestart.empty());
  EXPECT_EQ(c.survivedBeforeRestart, static_cast<int>(c.beforeRestart.size()));
}

TEST_F(TeamDesk, BothCollectorsOutliveTheRestart) { EXPECT_EQ(collected_->collectorsRunning, 2); }

TEST_F(TeamDesk, CollectingGoesOnAfterTheRestart) {
  // The collectors come through a lost server: their connections are taken up again
  // (a transaction the loss cut off included) and the lines go on.
  EXPECT_TRUE(collected_->pagesAfterRestart) << "the subscribed page's items were not stored after the restart";
  EXPECT_EQ(std::set<std::string>(collected_->pages.begin(), collected_->pages.end()),
            std::set<std::string>(kPageItems.begin(), kPageItems.end()));
}

TEST_F(TeamDesk, NoItemIsStoredTwiceByTwoCollectors) {
  // Claims on the rotation, and the duplicate test and the insert as one step.
  EXPECT_EQ(collected_->news, kSourceItems);
  EXPECT_EQ(collected_->pages, kPageItems);
}

TEST_F(TeamDesk, EachClientCountsAndShowsEveryNewItem) {
  AnalystClient a(*cluster_, collected_->conninfo, "analyst_a");
  AnalystClient b(*cluster_, collected_->conninfo, "analyst_b");
  const int all = AllItems(a.Db());
  EXPECT_EQ(all, static_cast<int>(collected_->news.size() + collected_->pages.size()));
  EXPECT_EQ(a.Count(), all);
  EXPECT_EQ(b.Count(), all);
  EXPECT_EQ(b.CountInBackground(), all);

  // A reads the keyword's page and the subscriptions: every item, each marked new once.
  const std::string keywordPage = a.KeywordPage("创新"_gbk);
  for (const std::string& path : kSourceItems)
    if (!path.starts_with("other:")) EXPECT_NE(keywordPage.find(site_->Url(path)), std::string::npos) << path;
  EXPECT_EQ(Occurrences(keywordPage, "new2.gif"), static_cast<int>(collected_->news.size()));
  const std::string subscriptions = a.SubscriptionPage();
  EXPECT_EQ(Occurrences(subscriptions, "new2.gif"), static_cast<int>(collected_->pages.size()));
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.CountInBackground(), 0);
  EXPECT_EQ(Occurrences(a.KeywordPage("创新"_gbk), "new2.gif"), 0);
}

TEST_F(TeamDesk, WhatOneAnalystReadsStaysNewForTheOther) {
  // A page marks what it shows seen for the database user that reads it, and the
  // count, the NEW marks and the pop-up read that user's state.
  AnalystClient a(*cluster_, collected_->conninfo, "analyst_a");
  AnalystClient b(*cluster_, collected_->conninfo, "analyst_b");
  a.KeywordPage("创新"_gbk);
  a.SubscriptionPage();
  EXPECT_EQ(a.Count(), 0);
  const int all = AllItems(b.Db());
  EXPECT_EQ(b.Count(), all);
  EXPECT_EQ(b.CountInBackground(), all);
  const std::string keywordPage = b.KeywordPage("创新"_gbk);
  EXPECT_EQ(Occurrences(keywordPage, "new2.gif"), static_cast<int>(collected_->news.size()));
  EXPECT_EQ(Occurrences(b.SubscriptionPage(), "new2.gif"), static_cast<int>(collected_->pages.size()));
  EXPECT_EQ(b.Count(), 0);
  EXPECT_EQ(a.Count(), 0);
}

TEST_F(TeamDesk, ANewItemReachesEveryClientWithinSeconds) {
  AnalystClient a(*cluster_, collected_->conninfo, "analyst_a");
  AnalystClient b(*cluster_, collected_->conninfo, "analyst_b");
  const int beforeA = a.CountInBackground(), beforeB = b.CountInBackground();
  a.StartTicking();
  b.StartTicking();
  StoreOneMoreItem(collected_->conninfo, "创新政策发布会今日举行");
  const auto inserted = Clock::now();
  const long long msA = ArrivalMs(a, beforeA, inserted, std::chrono::seconds(10));
  const long long msB = ArrivalMs(b, beforeB, inserted, std::chrono::seconds(10));
  std::printf("[ latency  ] insert to the status bar's count: analyst a %lld ms, analyst b %lld ms\n", msA, msB);
  EXPECT_GE(msA, 0) << "the new item did not reach analyst a's count";
  EXPECT_GE(msB, 0) << "the new item did not reach analyst b's count";
}

TEST_F(TeamDesk, ANewItemIsAnnouncedToEveryClientWithoutPolling) {
  // The collector notifies the server's listeners after each stored item, and the
  // client's background count listens and counts again at once. Here no client
  // ticks, so only the announcement can bring the count up.
  AnalystClient a(*cluster_, collected_->conninfo, "analyst_a");
  AnalystClient b(*cluster_, collected_->conninfo, "analyst_b");
  const int beforeA = a.CountInBackground(), beforeB = b.CountInBackground();
  StoreOneMoreItem(collected_->conninfo, "创新大会开幕");
  const auto inserted = Clock::now();
  const long long msA = ArrivalMs(a, beforeA, inserted, std::chrono::seconds(5));
  const long long msB = ArrivalMs(b, beforeB, inserted, std::chrono::seconds(5));
  std::printf("[ latency  ] announced insert to the count: analyst a %lld ms, analyst b %lld ms\n", msA, msB);
  EXPECT_GE(msA, 0) << "the announcement did not reach analyst a";
  EXPECT_GE(msB, 0) << "the announcement did not reach analyst b";
}

}  // namespace
