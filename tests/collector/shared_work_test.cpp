// Several collectors on one server: they share a rotation without working on a
// keyword twice, store an item that two of them find at the same moment once, and
// purge once a day. On the file (one collector) the purge runs at every start.
#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "collector/admission/keyword_walk.h"
#include "collector/app/collector_startup.h"
#include "collector/feeds/entry_admission.h"
#include "common/store/claims.h"
#include "tests/collector/collector_fixture.h"

namespace {

class SharedWork : public CollectorTest, public ::testing::WithParamInterface<StoreKind> {
 protected:
  void SetUp() override {
    CollectorTest::SetUp();
    if (IsSkipped()) return;
    db = OpenStore(GetParam(), folder);
    if (!db) GTEST_SKIP() << PgCluster::SkipReason();
    for (const char* table : {"newstab", "keystrings"}) db->Execute(std::string("delete from ") + table);
  }
  // Another collector's connection to the same store.
  std::unique_ptr<Connection> Collector2() { return std::make_unique<Connection>(StoreLocationIn(folder.Path())); }
  bool OnServer() const { return GetParam() == StoreKind::Server; }
};

class ServerSharedWork : public SharedWork {};

TEST_P(ServerSharedWork, TwoCollectorsWalkingOneRotationWorkOnEachKeywordOnce) {
  ClearFixedNow();  // the stamps are written as the work ends
  constexpr int kKeywords = 12;
  for (int i = 0; i < kKeywords; ++i) AddKeyword("关键词"_gbk + std::to_string(i));
  std::mutex mutex;
  std::map<int, int> worked;   // keyword id -> collectors that worked on it
  std::set<int> inWork;
  bool together = false;       // two collectors on one keyword at the same time
  int byCollector[2] = {0, 0};
  std::barrier start(2);
  auto walk = [&](int me) {
    Connection line(StoreLocationIn(folder.Path()));
    const RotationStatements rotation = KeywordRotation(SearchLine::News);
    const std::vector<KeywordRow> keywords = ReadKeywords(line, rotation);
    start.arrive_and_wait();
    for (const KeywordRow& k : keywords) {
      const WorkClaim claim = ClaimKeyword(line, rotation, k);
      if (!claim) continue;
      {
        std::lock_guard<std::mutex> lock(mutex);
        ++worked[k.id];
        ++byCollector[me];
        together = together || !inWork.insert(k.id).second;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the engines' requests
      {
        std::lock_guard<std::mutex> lock(mutex);
        inWork.erase(k.id);
      }
      StampKeyword(line, rotation, k.id);
    }
  };
  std::thread other(walk, 1);
  walk(0);
  other.join();
  EXPECT_FALSE(together);
  EXPECT_EQ(worked.size(), static_cast<std::size_t>(kKeywords));
  for (const auto& [id, times] : worked) EXPECT_EQ(times, 1) << "keyword " << id;
  EXPECT_GT(byCollector[0], 0);
  EXPECT_GT(byCollector[1], 0);
}

struct AdmissionPath {
  const char* name;
  std::function<void(Connection&, const CollectorSettings&, const KeywordRow&, const std::string& title,
                     const std::string& url)>
      admit;
};

const AdmissionPath kAdmissionPaths[] = {
    {"search engine result",
     [](Connection& db, const CollectorSettings& s, const KeywordRow& k, const std::string& title,
        const std::string& url) {
       NewItem item;
       item.title = title;
       item.bt = BareTitle(title);
       item.dtime = Now();
       item.url = url;
       item.newstype = "新闻"_gbk;
       AdmitCandidate(db, s, AdmissionVariant{}, k, item);
     }},
    {"source item",
     [](Connection& db, const CollectorSettings& s, const KeywordRow& k, const std::string& title,
        const std::string& url) {
       AdmitForKeywords(db, s, {"src", "新闻"_gbk, "g"}, {k}, {title, url, "", "", Now()});
     }},
};

TEST_P(ServerSharedWork, AnItemTwoCollectorsFindAtOnceIsStoredOnce) {
  settings.simnum = 100;  // no similar-title walk: the duplicate test alone keeps the second out
  const KeywordRow keyword = AddKeyword("新闻"_gbk);
  constexpr int kItems = 25;
  for (const AdmissionPath& path : kAdmissionPaths) {
    SCOPED_TRACE(path.name);
    db->Execute("delete from newstab");
    std::barrier together(2);
    auto collector = [&] {
      Connection line(StoreLocationIn(folder.Path()));
      for (int i = 0; i < kItems; ++i) {
        together.arrive_and_wait();
        path.admit(line, settings, keyword, "新闻第"_gbk + std::to_string(i) + "条"_gbk,
                   "http://news.example/" + std::to_string(i));
      }
    };
    std::thread other(collector);
    collector();
    other.join();
    EXPECT_EQ(Count(), kItems);
    EXPECT_EQ(db->Scalar("select count(1) from (select url from newstab group by url having count(1)>1) d").raw(),
              Value(0).raw());
  }
}

INSTANTIATE_TEST_SUITE_P(Server, ServerSharedWork, ::testing::Values(StoreKind::Server),
                         [](const auto& info) { return StoreKindName(info.param); });

TEST_P(SharedWork, TheStartupPurgeRunsOnceADayOnAServerAndAtEveryStartOnTheFile) {
  AddKeyword("新闻"_gbk);
  const DateTime expired = DateTime::FromParts(2026, 11, 1, 10, 0, 0);
  AddItem("新闻"_gbk, "旧闻一"_gbk, "http://a.example/1", "新闻"_gbk, expired);
  StartupPurge(*db, 15);  // the first collector of the day
  EXPECT_EQ(Count(), 0);

  AddItem("新闻"_gbk, "旧闻二"_gbk, "http://a.example/2", "新闻"_gbk, expired);
  StartupPurge(*Collector2(), 15);  // another collector starts the same day
  EXPECT_EQ(Count(), OnServer() ? 1 : 0);

  SetFixedNow(DateTime::FromParts(2026, 12, 13, 8, 0, 0));
  StartupPurge(*Collector2(), 15);  // the next day
  EXPECT_EQ(Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Store, SharedWork, ::testing::Values(StoreKind::File, StoreKind::Server),
                         [](const auto& info) { return StoreKindName(info.param); });

}  // namespace
