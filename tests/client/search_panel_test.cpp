// The search panel's filter, composed from a table of panel settings.
#include <gtest/gtest.h>

#include "client/main_window/search_panel.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {
// The baseline panel: start and end on the same day, the end with a time of day, both choices
// "全部", and the kind "所有新闻".
SearchPanelInput Panel() {
  SearchPanelInput in;
  in.startDate = DateTime::FromParts(2026, 3, 5);
  in.endDate = DateTime::FromParts(2026, 3, 5, 15, 30);
  in.titleChoice = "全部"_gbk;
  in.sourceChoice = "全部"_gbk;
  in.kindBox = "所有新闻"_gbk;
  return in;
}

// For equal dates, the end's time is dropped and the range runs from that day up to, but not
// including, the next.
const std::string kDates = " and dtime>=#2026-03-05# and dtime<#2026-03-06# ";

// Each case changes the baseline panel and compares the exact filter text, spaces included. New
// items add zt=0, highlighted titles look for "<em>", and user sources add userdefine=true.
// Subscriptions drop the source choice and the keyword, and search words in the title only.
TEST(SearchFilter, ComposedExactlyForATableOfPanels) {
  struct Case {
    const char* what;
    void (*setUp)(SearchPanelInput&);
    std::string expected;
  };
  const Case cases[] = {
      {"equal dates take the whole day", [](SearchPanelInput&) {}, kDates},
      {"new items", [](SearchPanelInput& in) { in.titleChoice = "新消息"_gbk; }, kDates + " and zt=0 "},
      {"highlighted titles", [](SearchPanelInput& in) { in.titleChoice = "标题包含关键词"_gbk; },
       kDates + " and instr(1,LCase(title),LCase('<em>'),0)<>0 "},
      {"user sources and keyword",
       [](SearchPanelInput& in) {
         in.sourceChoice = "自定义信息源网站"_gbk;
         in.keyword = "  股票 ";
       },
       kDates + " and userdefine=true " + " and keyword='股票'"},
      {"subscriptions ignore source kind and keyword",
       [](SearchPanelInput& in) {
         in.kindBox = "所有订阅"_gbk;
         in.sourceChoice = "非自定义信息源"_gbk;
         in.keyword = "x";
         in.titleWords = "a";
       },
       kDates + " and   instr(1,LCase(title),LCase('a'),0)<>0 "},
      {"source text", [](SearchPanelInput& in) { in.source = " sina "; },
       kDates + " and  instr(1,LCase(source),LCase('sina'),0)<>0 "},
      {"two blanks between words",
       [](SearchPanelInput& in) { in.titleWords = "ab  cd"; },
       kDates + " and  ( instr(1,LCase(bt),LCase('ab'),0)<>0 or instr(1,LCase(title),LCase('ab'),0)<>0)" +
           " and  ( instr(1,LCase(bt),LCase('cd'),0)<>0 or instr(1,LCase(title),LCase('cd'),0)<>0)"},
      {"microblog words search the post text",
       [](SearchPanelInput& in) {
         in.weibo = true;
         in.kindBox.clear();
         in.titleWords = "ab";
       },
       kDates + " and  ( instr(1,LCase(bt),LCase('ab'),0)<>0 or instr(1,LCase(nrzy),LCase('ab'),0)<>0)"},
      {"an apostrophe is quoted", [](SearchPanelInput& in) { in.kindBox = "所有订阅"_gbk; in.titleWords = "it's"; },
       kDates + " and   instr(1,LCase(title),LCase('it''s'),0)<>0 "},
      {"an apostrophe in the keyword and source",
       [](SearchPanelInput& in) {
         in.keyword = "o'k";
         in.source = "a'b";
       },
       kDates + " and keyword='o''k'" + " and  instr(1,LCase(source),LCase('a''b'),0)<>0 "},
  };
  for (const Case& c : cases) {
    SearchPanelInput in = Panel();
    c.setUp(in);
    // The set-up functions write these three fields as UTF-8 literals, so they are converted to
    // GBK here like the _gbk choices.
    for (std::string* s : {&in.keyword, &in.source, &in.titleWords}) *s = Utf8ToGbk(*s);
    EXPECT_EQ(ComposeSearchFilter(in), Utf8ToGbk(c.expected)) << c.what;
  }
}

TEST(SearchFilter, TitleWordsSplitAtBlanksFullWidthSpacesAndQuotes) {
  // A full-width space separates words, quotes keep a phrase together, and a run of blanks makes
  // no empty word.
  EXPECT_EQ(SplitTitleWords("新闻"_gbk + "　"_gbk + "股票"_gbk), (std::vector<std::string>{"新闻"_gbk, "股票"_gbk}));
  EXPECT_EQ(SplitTitleWords("\"hello world\" x"), (std::vector<std::string>{"hello world", "x"}));
  EXPECT_EQ(SplitTitleWords("a  b"), (std::vector<std::string>{"a", "b"}));
}

TEST(SearchFilter, TheBoxesShowTheTrimmedText) {
  SearchPanelInput in = Panel();
  in.keyword = "  k  ";
  in.titleWords = " w ";
  // Composing the filter trims the keyword and title words in place, which is how the boxes get
  // their trimmed text.
  ComposeSearchFilter(in);
  EXPECT_EQ(in.keyword, "k");
  EXPECT_EQ(in.titleWords, "w");
}
// The composed filters select the right items from the store (the file, or a server
// under NEWSDESK_TEST_STORE=server): dates, highlighted titles, case-blind words and
// quoted apostrophes read the same on either engine.
class SearchFilterStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // OpenTestStore returns null when the server store is wanted but not available, and the test
    // is then skipped.
    db = OpenTestStore(folder);
    if (!db) GTEST_SKIP() << PgCluster::SkipReason();
    db->Execute("delete from newstab");
    // Item 1 is new, highlighted, from a user source and on the day. Item 2 is read, holds the
    // apostrophes and "ab" in bt. Item 3 is one minute before the day.
    Item("1 <em>股票</em> rise", "股票", "Sina", DateTime::FromParts(2026, 3, 5, 10, 0), 0, true, "x");
    Item("2 it's cd AB", "o'k", "a'b news", DateTime::FromParts(2026, 3, 5, 15, 0), 1, false, "ab");
    Item("3 old AB cd", "股票", "Sina", DateTime::FromParts(2026, 3, 4, 23, 59), 0, true, "ab");
  }
  // Title and keyword are converted to GBK, while bt and source go in unchanged as ASCII.
  void Item(const std::string& title, const std::string& keyword, const std::string& source, DateTime when, int zt,
            bool userdefine, const std::string& bt) {
    db->Execute("insert into newstab(keyword,title,bt,dtime,url,source,zt,newstype,userdefine,nrzy) values(" +
                Q(Utf8ToGbk(keyword)) + "," + Q(Utf8ToGbk(title)) + "," + Q(bt) + "," + JetDate(when) +
                ",'http://x/'," + Q(source) + "," + std::to_string(zt) + ",'" + "新闻"_gbk + "'," +
                (userdefine ? "true" : "false") + ",'')");
  }
  // The leading digits of the titles the filter selects, in date order.
  std::string Selected(const std::string& filter) {
    std::string out;
    // Every composed clause starts with " and", so it is appended after "where 1=1".
    for (Recordset rs = db->Open("select title from newstab where 1=1 " + filter + " order by dtime"); !rs.Eof();
         rs.Next())
      out += rs["title"].AsString().substr(0, 1);
    return out;
  }

  TempProgramFolder folder;
  std::unique_ptr<Connection> db;
};

// "the day only" gives "12" because item 3 lies before the range. "ab  CD" matches only item 2,
// whose title contains "cd" and "AB" and whose bt holds "ab", matched without regard to case. "new
// items" gives "1", since item 3 also has zt=0 but falls outside the dates.
TEST_F(SearchFilterStore, EachPanelSelectsItsItems) {
  struct Case {
    const char* what;
    void (*setUp)(SearchPanelInput&);
    std::string expected;
  };
  const Case cases[] = {
      {"the day only", [](SearchPanelInput&) {}, "12"},
      {"new items", [](SearchPanelInput& in) { in.titleChoice = "新消息"_gbk; }, "1"},
      {"highlighted titles", [](SearchPanelInput& in) { in.titleChoice = "标题包含关键词"_gbk; }, "1"},
      {"user sources and keyword",
       [](SearchPanelInput& in) {
         in.sourceChoice = "自定义信息源网站"_gbk;
         in.keyword = "股票";
       },
       "1"},
      {"other sources", [](SearchPanelInput& in) { in.sourceChoice = "非自定义信息源"_gbk; }, "2"},
      {"source text in any case", [](SearchPanelInput& in) { in.source = " SINA "; }, "1"},
      {"every word in title or text", [](SearchPanelInput& in) { in.titleWords = "ab  CD"; }, "2"},
      {"apostrophes in keyword and source",
       [](SearchPanelInput& in) {
         in.keyword = "o'k";
         in.source = "a'b";
       },
       "2"},
      {"an apostrophe in a title word", [](SearchPanelInput& in) { in.kindBox = "所有订阅"_gbk; in.titleWords = "it's"; },
       "2"},
  };
  for (const Case& c : cases) {
    SearchPanelInput in = Panel();
    c.setUp(in);
    for (std::string* s : {&in.keyword, &in.source, &in.titleWords}) *s = Utf8ToGbk(*s);
    EXPECT_EQ(Selected(ComposeSearchFilter(in)), c.expected) << c.what;
  }
}

}  // namespace
