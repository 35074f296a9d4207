// Sources that would bring nothing without a word: a group of sources that no keyword
// collects from (the offer, right after adding, to add the group to the keywords'
// collection sources), and hosts the collector cannot reach (the status bar).
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <fstream>
#include <string>
#include <vector>

#include "client/app/prompts.h"
#include "client/dialogs/sources_window.h"
#include "client/list_rules/group_sources.h"
#include "client/main_window/collect_trouble.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/util/collect_state.h"
#include "tests/client/dialogs_driver.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Each test starts with no keywords, categories, sources or collect states. Only the 默认 group is
// kept, and two categories are added whose ids stand for home and abroad.
class SilentSources : public ::testing::Test {
 protected:
  void SetUp() override {
    if (store.ServerMissing()) GTEST_SKIP() << PgCluster::SkipReason();
  }
  SilentSources() {
    for (const char* table : {"keystrings", "clstab", "websource", "collectstate"})
      db.Execute(std::string("delete from ") + table);
    db.Execute("delete from webgroup where groupname<>" + Q("默认"_gbk));
    home = AddCategory("国内"_gbk);
    abroad = AddCategory("国际"_gbk);
  }
  int AddCategory(const std::string& name) {
    db.Execute("insert into clstab(cls,iord) values(" + Q(name) + ",1)");
    // The id of the category inserted just above.
    return static_cast<int>(db.LastInsertId());
  }
  // sources is a comma-joined list of group names.
  void AddKeyword(const std::string& keyword, int clsid, const std::string& sources, bool enabled = true) {
    db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values(" + Q(keyword) + "," +
               std::to_string(clsid) + "," + (enabled ? "true" : "false") + "," + Q(sources) + ")");
  }
  std::string SourcesOf(const std::string& keyword) {
    return db.Open("select source from keystrings where keyword=" + Q(keyword))["source"].AsString();
  }

  TempProgramFolder folder;
  FixtureStore store{folder};
  Connection& db = *store;
  int home = 0, abroad = 0;
};

// A group counts only when an enabled keyword's source list names it. 系统内置 does not stand for 默认.
TEST_F(SilentSources, AGroupIsCollectedOnlyWhenAnEnabledKeywordNamesIt) {
  AddKeyword("油价"_gbk, home, "系统内置"_gbk);
  AddKeyword("金价"_gbk, abroad, "系统内置,财经"_gbk, false);
  EXPECT_FALSE(AnyKeywordCollectsFrom(db, "默认"_gbk));
  EXPECT_FALSE(AnyKeywordCollectsFrom(db, "财经"_gbk));  // only a disabled keyword names it
  AddKeyword("房价"_gbk, home, "默认,财经"_gbk);
  EXPECT_TRUE(AnyKeywordCollectsFrom(db, "默认"_gbk));
  EXPECT_TRUE(AnyKeywordCollectsFrom(db, "财经"_gbk));
}

// The return value is the number of keywords changed: 2 in the home category (油价, 房价), then 3 for
// all, then 0. The group is appended after a comma, an empty list gets just the group, and a
// keyword that already names the group is left alone.
TEST_F(SilentSources, AddingAGroupToAllKeywordsOrToOneCategorysKeepsWhatIsThere) {
  AddKeyword("油价"_gbk, home, "系统内置"_gbk);
  AddKeyword("金价"_gbk, abroad, "系统内置,财经"_gbk);
  AddKeyword("房价"_gbk, home, ""_gbk);
  EXPECT_EQ(AddGroupToKeywords(db, "财经"_gbk, home), 2);
  EXPECT_EQ(SourcesOf("油价"_gbk), "系统内置,财经"_gbk);
  EXPECT_EQ(SourcesOf("房价"_gbk), "财经"_gbk);
  EXPECT_EQ(SourcesOf("金价"_gbk), "系统内置,财经"_gbk);  // another category, and it was there anyway
  EXPECT_EQ(AddGroupToKeywords(db, "默认"_gbk), 3);
  EXPECT_EQ(SourcesOf("金价"_gbk), "系统内置,财经,默认"_gbk);
  EXPECT_EQ(AddGroupToKeywords(db, "默认"_gbk), 0);  // never twice
}

// Importing one feed into 默认, which no keyword collects from, must ask about adding the group.
// Each case answers differently and checks both keywords' sources afterwards.
TEST_F(SilentSources, ImportingFeedsOfAGroupNoKeywordCollectsFromOffersToAddIt) {
  AddKeyword("油价"_gbk, home, "系统内置"_gbk);
  AddKeyword("金价"_gbk, abroad, "系统内置"_gbk);
  const std::string file = folder.Path() + "feeds.opml";
  std::ofstream(file) << "<?xml version=\"1.0\"?><opml version=\"1.0\"><body>"
                         "<outline text=\"a\" type=\"rss\" xmlUrl=\"http://a.example/rss.xml\"/></body></opml>";
  struct Case {
    std::vector<bool> answers;  // to "all keywords?", then "one category?"
    std::string oil, gold;      // their sources afterwards
  };
  const std::vector<Case> cases = {
      {{true}, "系统内置,默认"_gbk, "系统内置,默认"_gbk},
      {{false, true}, "系统内置,默认"_gbk, "系统内置"_gbk},  // the picker's first category: 国内
      {{false, false}, "系统内置"_gbk, "系统内置"_gbk},
  };
  for (const Case& c : cases) {
    // Every case starts from no sources and both keywords on 系统内置 alone.
    db.Execute("delete from websource");
    db.Execute("update keystrings set source=" + Q("系统内置"_gbk));
    std::vector<std::string> questions, messages;
    std::size_t answered = 0;
    SetPromptResponder([&](const PromptRequest& r) {
      PromptReply reply;
      if (r.kind == PromptKind::OpenFile) reply.value = file;
      if (r.kind == PromptKind::Message) messages.push_back(r.text);
      if (r.kind == PromptKind::YesNo) {
        questions.push_back(r.text);
        // Questions beyond the scripted answers get "no".
        reply.accepted = answered < c.answers.size() && c.answers[answered];
        ++answered;
      }
      return reply;
    });
    {
      ModalDriver modals;
      // The category picker: its first entry, as it opens.
      if (c.answers.size() > 1 && c.answers[1]) modals.Then([](QDialog* picker) { picker->accept(); });
      TfrmWebSource window(db);
      window.findChild<QPushButton*>("btnImportOpml")->click();
      // Every queued dialog handler has been used.
      EXPECT_EQ(modals.Pending(), 0u);
    }
    // Cleared before the responder's captured locals go out of scope.
    SetPromptResponder({});
    ASSERT_FALSE(questions.empty());
    EXPECT_NE(questions[0].find("还没有关键词从分组“默认”采集"_gbk), std::string::npos);
    EXPECT_EQ(messages.front(), "导入OPML完成，新增信息源1个，0个网址已存在而跳过。"_gbk);
    EXPECT_EQ(SourcesOf("油价"_gbk), c.oil);
    EXPECT_EQ(SourcesOf("金价"_gbk), c.gold);
  }
}

// The label appears only when a source has a "tooold" state, and it shows that state's text. The
// state for id 99999, which has no source, is not shown.
TEST_F(SilentSources, TheSourcesWindowSaysWhatASourcesFirstReadingLeftOutForItsAge) {
  {
    TfrmWebSource window(db);
    EXPECT_EQ(window.findChild<QLabel*>("LabelTooOld"), nullptr);
  }
  db.Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values('a','http://a.example/',"
             + Q("新闻"_gbk) + ",1," + Q("默认"_gbk) + ",true)");
  const std::string id = std::to_string(db.LastInsertId());
  const std::string line = "信息源a首次采集：RSS订阅源中12条早于7天前，超出保存天数，未采集"_gbk;
  WriteCollectState(db, {"source", id, "tooold", line, {}, {}, {}});
  WriteCollectState(db, {"source", "99999", "tooold", "信息源gone"_gbk, {}, {}, {}});  // a source deleted since
  TfrmWebSource window(db);
  auto* label = window.findChild<QLabel*>("LabelTooOld");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(ToGbk(label->text()), line);
}

// Of the four hosts, only those in "failing" or "backoff" count, giving 2. The engine row is not a
// host and is ignored. The first detail belongs to a.example.
TEST_F(SilentSources, TheStatusBarCountsTheHostsThatCannotBeReached) {
  EXPECT_EQ(ReadCollectTrouble(db).text, "");
  const std::vector<std::pair<std::string, std::string>> hosts = {
      {"a.example", "failing"}, {"b.example", "backoff"}, {"c.example", "ok"}, {"d.example", "waiting"}};
  for (const auto& [name, state] : hosts)
    WriteCollectState(db, {"host", name, state, "网站"_gbk + name + "的情况"_gbk, {}, {}, {}});
  WriteCollectState(db, {"engine", "BINNS", "failing", "", {}, {}, {}});  // not a host
  const CollectTrouble trouble = ReadCollectTrouble(db);
  EXPECT_EQ(trouble.text, "采集受阻: 2 个网站无法访问"_gbk);
  ASSERT_EQ(trouble.details.size(), 2u);
  EXPECT_EQ(trouble.details[0], "网站a.example的情况"_gbk);

  // The label is visible in the status bar, and its tooltip carries each counted host's detail.
  QStatusBar bar;
  QLabel* label = AddCollectTroubleLabel(&bar, db);
  EXPECT_EQ(ToGbk(label->text()), "采集受阻: 2 个网站无法访问"_gbk);
  EXPECT_FALSE(label->isHidden());
  EXPECT_NE(ToGbk(label->toolTip()).find("网站b.example的情况"_gbk), std::string::npos);
}

}  // namespace
