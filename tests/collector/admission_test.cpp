// Admission: filter entries, keyword preparation, match mode and scope, the two
// duplicate policies, the similar-title walk and its two comparators.
#include <gtest/gtest.h>

#include "collector/admission/admission.h"
#include "tests/collector/collector_fixture.h"

namespace {

struct FilterCase {
  const char* name;
  const char* list;    // UTF-8
  const char* first;   // UTF-8
  const char* second;
  bool filtered;
};

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

// An entry filters only when all its words occur. The cases show an ASCII word sought in the
// address but not in the title, a Chinese word found in the title even when markup splits it, and
// empty or blank entries never matching.
TEST_P(FilterTable, EntryMatchesOnlyWhenEveryWordOccurs) {
  const FilterCase& c = GetParam();
  EXPECT_EQ(IsFiltered(Utf8ToGbk(c.list), Utf8ToGbk(c.first), c.second), c.filtered) << c.name;
}

// Case names come from the index because the descriptive names hold spaces, which test names
// cannot; the name field only labels failures.
INSTANTIATE_TEST_SUITE_P(
    Admission, FilterTable,
    ::testing::Values(
        FilterCase{"both words", "代开 发票", "专业代开各类发票", "http://a.com/x", true},
        FilterCase{"one word only", "代开 发票", "专业代开服务", "http://a.com/x", false},
        FilterCase{"second entry", "广告|代开 发票", "这是广告", "http://a.com", true},
        FilterCase{"ascii word only in the address", "casino", "casino 新闻", "http://a.com/x", false},
        FilterCase{"ascii word in the address", "casino", "新闻", "http://casino.com/x", true},
        FilterCase{"empty list", "", "任何标题", "http://a.com", false},
        FilterCase{"empty entry matches nothing", "广告||发票", "新闻标题", "http://a.com", false},
        FilterCase{"blank entry matches nothing", "广告|   ", "新闻标题", "http://a.com", false},
        FilterCase{"trailing bar adds no match", "广告|", "新闻标题", "http://a.com", false},
        FilterCase{"chinese word found across markup", "代开", "<em>代</em>开", "", true}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// QueryKeyword trims blanks and one pair of outer quotes. The fuzzy mode keeps the phrase whole
// and the exact mode quotes each word; a true third argument leaves the words unquoted, a true
// fourth wraps the quoted words in outer quotes again, and quotes around nothing give an empty
// keyword.
TEST(Admission, QueryKeywordPreparation) {
  const std::string fuzzy = "模糊匹配"_gbk, exact = "精准匹配"_gbk;
  EXPECT_EQ(QueryKeyword("  \"A B\"  ", fuzzy), "A B");
  EXPECT_EQ(QueryKeyword("A B", exact), "\"A\" \"B\"");
  EXPECT_EQ(QueryKeyword("\"A B\"", exact, false, true), "\"\"A\" \"B\"\"");
  EXPECT_EQ(QueryKeyword("A B", exact, true, false), "A B");
  EXPECT_EQ(QueryKeyword(" \"\" ", exact), "");
  // Both encoders turn a blank into '+' and percent-encode other bytes in lower-case hex, the
  // first after converting GBK to UTF-8, the second from the GBK bytes themselves.
  EXPECT_EQ(EncodeUtf8(" "_gbk + "新"_gbk), "+%e6%96%b0");
  EXPECT_EQ(EncodeGbk(" "_gbk + "新"_gbk), "+%d0%c2");
}

// Retention of up to 5 days gives 3 pages; 8, 11 and 14 days give 4, 5 and 6, and longer retention
// stays at 6.
TEST(Admission, PageCountFollowsRetention) {
  const std::pair<int, int> cases[] = {{0, 3}, {5, 3}, {8, 4}, {11, 5}, {14, 6}, {15, 6}, {90, 6}};
  for (auto [days, pages] : cases) EXPECT_EQ(PageCountForDays(days), pages) << days;
}

struct MatchCase {
  const char* mode;
  const char* scope;
  const char* title;
  const char* summary;
  bool passes;
};

// In title scope a word counts only where highlight markup encloses it in the title, so a plain
// title fails. The exact mode needs every keyword word, so a second word found only in the summary
// fails title scope, and a second word missing altogether fails full scope.
TEST(Admission, MatchModesAndScopes) {
  const MatchCase cases[] = {
      {"模糊匹配", "全文匹配", "只有苹果", "", true},
      {"模糊匹配", "标题匹配", "苹果 手机", "", false},          // not highlighted by the engine
      {"模糊匹配", "标题匹配", "<em>苹果</em>新品", "", true},
      {"精准匹配", "标题匹配", "<em>苹果</em>新品", "手机", false},  // second word only in the summary
      {"精准匹配", "全文匹配", "<em>苹果</em>新品", "<b>手机</b>", true},
      {"精准匹配", "全文匹配", "苹果新品", "电脑", false},
      {"精准匹配", "标题匹配", "<em>苹果</em><em>手机</em>", "", true},
  };
  for (const MatchCase& c : cases) {
    CollectorSettings s = CollectorSettings::Defaults();
    s.matchMode = Utf8ToGbk(c.mode);
    s.matchScope = Utf8ToGbk(c.scope);
    EXPECT_EQ(PassesMatch(s, "苹果 手机"_gbk, Utf8ToGbk(c.title), Utf8ToGbk(c.summary)), c.passes)
        << c.mode << " " << c.scope << " " << c.title;
  }
}

// Each line stamps its own column: news writes cjdt1 and forum cjdt2 as a literal of the clock
// time, while microblog writes cjdt3 with the database's now(). The news query takes enabled
// keywords listing the built-in source, oldest stamp first, in random order among equal stamps.
TEST(Admission, RotationStatementsPerLine) {
  const RotationStatements news = KeywordRotation(SearchLine::News);
  EXPECT_EQ(news.keywordQuery, "select id,keyword,clsid,isvalid,source,cjdt1 from keystrings where isvalid=true and "
                               "instr(','+source+',','"_gbk + "系统内置"_gbk + "')>0 order by cjdt1,Rnd(id)");
  SetFixedNow(DateTime::FromParts(2026, 1, 2, 3, 4, 5));
  EXPECT_EQ(news.StampStatement(7), "update keystrings set cjdt1=#2026-01-02 03:04:05# where id=7");
  EXPECT_EQ(KeywordRotation(SearchLine::Forum).StampStatement(7), "update keystrings set cjdt2=#2026-01-02 03:04:05# where id=7");
  EXPECT_EQ(KeywordRotation(SearchLine::Weibo).StampStatement(7), "update keystrings set cjdt3=now() where id=7");
  ClearFixedNow();
}

class AdmitTest : public CollectorTest {
 protected:
  // bt comes from BareTitle, as it does for the fixture's seeded rows, so bare-title checks
  // compare like with like; writeCjdate makes the stored cjdate the day of dtime.
  NewItem Item(const std::string& title, const std::string& url) {
    NewItem item;
    item.title = title;
    item.bt = BareTitle(title);
    item.dtime = DateTime::FromParts(2026, 12, 12, 11, 0, 0);
    item.url = url;
    item.source = "src";
    item.newstype = "新闻"_gbk;
    item.writeCjdate = true;
    return item;
  }
  AdmissionVariant News() {
    AdmissionVariant v;
    v.duplicate = DuplicateRule::D1;
    v.recent = RecentTitlesRule::S1;
    v.comparator = Comparator::Greater;
    return v;
  }
};

// Of four keywords only two come back: the one with another source and the disabled built-in one
// are left out, and the older stamp comes first.
TEST_F(AdmitTest, KeywordRotationTakesEnabledBuiltInKeywordsLongestWaitingFirst) {
  KeywordRow a = AddKeyword("甲"_gbk), b = AddKeyword("乙"_gbk);
  AddKeyword("丙"_gbk, "默认"_gbk);
  db->Execute("insert into keystrings(keyword,clsid,isvalid,source) values('x',1,false," + Q("系统内置"_gbk) + ")");
  db->Execute("update keystrings set cjdt1=#2026-12-01 10:00:00# where id=" + std::to_string(a.id));
  db->Execute("update keystrings set cjdt1=#2026-11-01 10:00:00# where id=" + std::to_string(b.id));
  Recordset rs = db->Open(KeywordRotation(SearchLine::News).keywordQuery);
  std::vector<std::string> order;
  for (; !rs.Eof(); rs.Next()) order.push_back(rs["keyword"].AsString());
  EXPECT_EQ(order, (std::vector<std::string>{"乙"_gbk, "甲"_gbk}));
}

TEST_F(AdmitTest, StoresRowWithTheFieldsOfTheLine) {
  const KeywordRow k = AddKeyword("苹果"_gbk);
  NewItem item = Item("<em>苹果</em>发布会"_gbk, "http://a.com/1");
  item.nrzy = "<p>summary</p>";
  ASSERT_EQ(AdmitCandidate(*db, settings, News(), k, item), Admission::Stored);
  Recordset rs = db->Open("select * from newstab");
  ASSERT_FALSE(rs.Eof());
  EXPECT_EQ(rs["keyword"].AsString(), "苹果"_gbk);
  EXPECT_EQ(rs["keyid"].AsInt(), k.id);
  EXPECT_EQ(rs["title"].AsString(), "<em>苹果</em>发布会"_gbk);
  EXPECT_EQ(rs["bt"].AsString(), "苹果发布会"_gbk);
  EXPECT_EQ(rs["dtime"].AsString(), "2026-12-12 11:00:00");
  EXPECT_EQ(rs["cjdate"].AsString(), "2026-12-12");
  EXPECT_EQ(rs["newstype"].AsString(), "新闻"_gbk);
  EXPECT_EQ(rs["nrzy"].AsString(), "<p>summary</p>");
  EXPECT_EQ(rs["zt"].AsInt(), 0);
}

// The seeded item belongs to another keyword. simnum 98 switches the similar-title walk off, so
// only the duplicate policy decides each case.
TEST_F(AdmitTest, DuplicatePolicies) {
  const KeywordRow k = AddKeyword("苹果"_gbk);
  AddItem("梨"_gbk, "旧标题"_gbk, "http://a.com/1");
  struct Case {
    const char* multiKey;
    const char* title;
    const char* url;
    Admission expected;
  } cases[] = {
      {"只采集一次", "新标题", "http://a.com/1", Admission::Duplicate},           // same address, other keyword
      {"只采集一次", "<em>旧标题</em>", "http://b.com/2", Admission::Duplicate},  // same bare title
      {"每关键词各采集一次", "新标题", "http://a.com/1", Admission::Stored},       // stored once more for this keyword
  };
  for (const Case& c : cases) {
    settings.multiKey = Utf8ToGbk(c.multiKey);
    settings.simnum = 98;
    EXPECT_EQ(AdmitCandidate(*db, settings, News(), k, Item(Utf8ToGbk(c.title), c.url)), c.expected) << c.title;
  }
}

// ABCD and ABCE share three of four characters, a similarity of 0.75, equal to simnum 75 read as a
// percentage; once the punctuation mark is removed, the third title equals a seeded one, giving
// similarity 1.
TEST_F(AdmitTest, SimilarTitlesAndComparatorTie) {
  const KeywordRow k = AddKeyword("kw");
  AddItem("kw", "ABCD", "http://a.com/1");
  AddItem("kw", "新闻标题"_gbk, "http://a.com/2");
  struct Case {
    int simnum;
    Comparator comparator;
    const char* title;
    Admission expected;
  } cases[] = {
      {75, Comparator::Greater, "ABCE", Admission::Similar},          // similarity 0.75: a tie drops in the news line
      {75, Comparator::GreaterOrEqual, "ABCE", Admission::Stored},    // and is kept by the forum and microblog lines
      {75, Comparator::Greater, "新闻：标题", Admission::Similar},     // punctuation removed: similarity 1
      {98, Comparator::Greater, "新闻：标题", Admission::Stored},      // 98 and above switch the comparison off
      {75, Comparator::Greater, "完全不同的一个长标题内容", Admission::Stored},
  };
  // Each case gets a fresh address and its row is deleted afterwards, so every candidate is
  // compared only with the two seeded items.
  int n = 10;
  for (const Case& c : cases) {
    settings.simnum = c.simnum;
    settings.multiKey = "每关键词各采集一次"_gbk;
    AdmissionVariant v = News();
    v.comparator = c.comparator;
    EXPECT_EQ(AdmitCandidate(*db, settings, v, k, Item(Utf8ToGbk(c.title), "http://n.com/" + std::to_string(n++))),
              c.expected)
        << c.title << " " << c.simnum;
    db->Execute("delete from newstab where url like 'http://n.com/%'");
  }
}

// Dropping newstab makes the store fail: the default variant reports Failed, and errorsAbandonPage
// turns the same failure into an exception.
TEST_F(AdmitTest, DatabaseErrorDropsOrIsThrownByVariant) {
  const KeywordRow k = AddKeyword("kw");
  db->Execute("drop table newstab");
  AdmissionVariant v = News();
  EXPECT_EQ(AdmitCandidate(*db, settings, v, k, Item("t", "http://a.com")), Admission::Failed);
  v.errorsAbandonPage = true;
  EXPECT_ANY_THROW(AdmitCandidate(*db, settings, v, k, Item("t", "http://a.com")));
}

// With 15 days of retention and the fixed clock, an item 11 days old is Fresh and one 22 days old
// is TooOld, with or without seconds; text that is not a date, and empty text, give Unparsed.
TEST_F(AdmitTest, AgeAgainstRetention) {
  settings.days = 15;
  DateTime t;
  EXPECT_EQ(CheckAge(settings, "2026-12-01 08:00", t), Age::Fresh);
  EXPECT_EQ(CheckAge(settings, "2026-11-20 08:00:00", t), Age::TooOld);
  EXPECT_EQ(CheckAge(settings, "yesterday", t), Age::Unparsed);
  EXPECT_EQ(CheckAge(settings, "", t), Age::Unparsed);
}

}  // namespace
