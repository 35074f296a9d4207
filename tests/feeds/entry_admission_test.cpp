// A source's entries admitted with every rule of the crawl's articles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collector/feeds/entry_admission.h"
#include "common/core/gbk.h"
#include "tests/collector/collector_fixture.h"

namespace {

class EntryAdmissionTest : public CollectorTest {
 protected:
  void SetUp() override {
    CollectorTest::SetUp();
    settings.filterList = "代开 发票"_gbk;
    settings.simnum = 75;
    settings.days = 15;
    settings.multiKey = "每关键词各采集一次"_gbk;
    settings.matchMode = "模糊匹配"_gbk;
    settings.matchScope = "全文匹配"_gbk;
  }

  static FeedEntry Entry(const std::string& title, const std::string& link, const std::string& summary = "",
                         std::optional<DateTime> when = DateTime::FromParts(2026, 12, 12, 9, 30, 0)) {
    return {title, link, summary, when};
  }
  EntryAdmission Admit(const std::vector<FeedEntry>& entries) {
    return AdmitSourceEntries(*db, settings, source, entries);
  }

  UserSource source{"滨江晚报"_gbk, "论坛"_gbk, "本地"_gbk};
};

TEST_F(EntryAdmissionTest, StoredRowCarriesTheSourceTheSummaryAndTheHighlightedTitle) {
  AddKeyword("暴雨"_gbk, "系统内置,本地"_gbk);
  const std::string summary = "今天下午暴雨袭击城区"_gbk;
  const EntryAdmission r = Admit({Entry("城区暴雨 交通受阻"_gbk, "http://b.example/1.html", summary)});
  EXPECT_EQ(r.offered, 1);
  EXPECT_EQ(r.stored, 1);
  Recordset row = db->Open("select * from newstab");
  ASSERT_FALSE(row.Eof());
  EXPECT_EQ(row["title"].AsString(), "城区<em>暴雨</em> 交通受阻"_gbk);
  EXPECT_EQ(row["bt"].AsString(), "城区暴雨 交通受阻"_gbk);
  EXPECT_EQ(row["keyword"].AsString(), "暴雨"_gbk);
  EXPECT_EQ(row["source"].AsString(), "滨江晚报"_gbk);
  EXPECT_EQ(row["newstype"].AsString(), "论坛"_gbk);
  EXPECT_TRUE(row["userdefine"].AsBool());
  EXPECT_EQ(row["nrzy"].AsString(), summary);
  EXPECT_EQ(row["url"].AsString(), "http://b.example/1.html");
  EXPECT_EQ(FormatDateTimeFull(row["dtime"].AsDateTime()), "2026-12-12 09:30:00");
  EXPECT_EQ(FormatDate(row["cjdate"].AsDateTime()), "2026-12-12");
}

TEST_F(EntryAdmissionTest, TimesNoneIsNowFutureIsNowOlderThanDaysIsDropped) {
  AddKeyword("暴雨"_gbk, "本地"_gbk);
  const EntryAdmission r = Admit({
      Entry("暴雨一"_gbk, "http://b.example/1", "", std::nullopt),
      Entry("暴雨二号"_gbk, "http://b.example/2", "", DateTime::FromParts(2027, 1, 1, 0, 0, 0)),
      Entry("暴雨三号三"_gbk, "http://b.example/3", "", DateTime::FromParts(2026, 11, 26, 12, 0, 0)),  // 16 days
      Entry("暴雨四号四四"_gbk, "http://b.example/4", "", DateTime::FromParts(2026, 11, 28, 12, 0, 0)),
  });
  EXPECT_EQ(r.offered, 3);
  EXPECT_EQ(Column("url"), (std::vector<std::string>{"http://b.example/1", "http://b.example/2", "http://b.example/4"}));
  EXPECT_EQ(Column("dtime"), (std::vector<std::string>{"2026-12-12 12:00:00", "2026-12-12 12:00:00", "2026-11-28 12:00:00"}));
}

TEST_F(EntryAdmissionTest, KeywordTestFollowsMatchModeScopeAndTheSourceGroup) {
  AddKeyword("暴雨 大风"_gbk, "本地"_gbk);
  AddKeyword("地铁"_gbk, "外地"_gbk);  // another group: never tested here
  const std::vector<FeedEntry> entries = {
      Entry("暴雨预警"_gbk, "http://b.example/1", "伴有大风"_gbk),
      Entry("今日天气"_gbk, "http://b.example/2", "暴雨和大风"_gbk),
      Entry("地铁暴雨停运"_gbk, "http://b.example/3"),
  };
  const struct {
    const char* mode;
    const char* scope;
    std::vector<std::string> stored;
  } cases[] = {
      {"模糊匹配", "全文匹配", {"http://b.example/1", "http://b.example/2", "http://b.example/3"}},
      {"模糊匹配", "标题匹配", {"http://b.example/1", "http://b.example/3"}},
      {"精准匹配", "全文匹配", {"http://b.example/1", "http://b.example/2"}},
      {"精准匹配", "标题匹配", {}},
  };
  for (const auto& c : cases) {
    db->Execute("delete from newstab");
    settings.matchMode = Utf8ToGbk(c.mode);
    settings.matchScope = Utf8ToGbk(c.scope);
    Admit(entries);
    EXPECT_EQ(Column("url"), c.stored) << c.mode << " " << c.scope;
    EXPECT_EQ(Count("keyword=" + Q("地铁"_gbk)), 0);
  }
}

TEST_F(EntryAdmissionTest, FilterWordsDuplicatesAndSimilarTitles) {
  AddKeyword("暴雨"_gbk, "本地"_gbk);
  AddItem("暴雨"_gbk, "<em>暴雨</em>后城区道路积水严重"_gbk, "http://old.example/1");
  const std::vector<FeedEntry> entries = {
      Entry("暴雨代开发票"_gbk, "http://b.example/spam"),            // filter words
      Entry("暴雨后城区道路积水严重！"_gbk, "http://b.example/near"),  // similar to the stored title
      Entry("暴雨停课通知"_gbk, "http://old.example/1"),               // address already stored
      Entry("暴雨红色预警发布"_gbk, "http://b.example/new"),
  };
  EXPECT_EQ(Admit(entries).stored, 1);
  EXPECT_EQ(Column("url", "url like 'http://b.example/%'"), (std::vector<std::string>{"http://b.example/new"}));
  // a second reading of the same feed stores nothing
  EXPECT_EQ(Admit(entries).stored, 0);
  // with the comparison off the near duplicate is stored
  settings.simnum = 98;
  EXPECT_EQ(Admit(entries).stored, 1);
  EXPECT_EQ(Count("url='http://b.example/near'"), 1);
}

TEST_F(EntryAdmissionTest, AnEntryLikeOneStoredEarlierFromTheSameFeedIsDropped) {
  AddKeyword("暴雨"_gbk, "本地"_gbk);
  AddKeyword("预警"_gbk, "本地"_gbk);
  const EntryAdmission r = Admit({Entry("暴雨预警今晚发布"_gbk, "http://b.example/1"),
                                  Entry("暴雨预警今晚发布！"_gbk, "http://b.example/2"),
                                  Entry("地铁延长运营时间"_gbk, "http://b.example/3")});
  EXPECT_EQ(r.offered, 3);
  EXPECT_EQ(Column("url"), (std::vector<std::string>{"http://b.example/1", "http://b.example/1"}));
  EXPECT_EQ(Count("keyword=" + Q("暴雨"_gbk)), 1);
  EXPECT_EQ(Count("keyword=" + Q("预警"_gbk)), 1);
}

TEST_F(EntryAdmissionTest, MultiKeyStoresOncePerKeywordOrOnceAtAll) {
  AddKeyword("暴雨"_gbk, "本地"_gbk);
  AddKeyword("预警"_gbk, "本地"_gbk);
  const std::vector<FeedEntry> entries = {Entry("暴雨预警发布"_gbk, "http://b.example/1")};
  settings.multiKey = "每关键词各采集一次"_gbk;
  EXPECT_EQ(Admit(entries).stored, 2);
  db->Execute("delete from newstab");
  settings.multiKey = "只采集一次"_gbk;
  EXPECT_EQ(Admit(entries).stored, 1);
}

TEST_F(EntryAdmissionTest, EntriesWithoutTitleOrAddressAndLongSummaries) {
  AddKeyword("暴雨"_gbk, "本地"_gbk);
  std::string longSummary;
  for (int i = 0; i < 600; ++i) longSummary += "雨"_gbk;
  longSummary = "a" + longSummary;  // odd, so a plain cut at 1,000 bytes would split a character
  const EntryAdmission r = Admit({Entry("  "_gbk, "http://b.example/1", "暴雨"_gbk),
                                  Entry("暴雨"_gbk, "", "暴雨"_gbk),
                                  Entry("暴雨来了"_gbk, "http://b.example/3", longSummary)});
  EXPECT_EQ(r.offered, 1);
  const std::vector<std::string> nrzy = Column("nrzy");
  ASSERT_EQ(nrzy.size(), 1u);
  EXPECT_EQ(nrzy[0].size(), 999u);
  EXPECT_EQ(nrzy[0], longSummary.substr(0, 999));
}

}  // namespace
