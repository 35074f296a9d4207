// Articles and their dates: title width, long text stretches, dates in figures and
// Chinese numerals, future dates skipped, the subscription line's stricter rules.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "collector/crawl/crawl_article.h"
#include "collector/crawl/crawl_dates.h"
#include "common/text/display_width.h"
#include "common/core/gbk.h"
#include "common/net/fetch.h"
#include "common/platform/clock.h"

namespace {

// The clock is fixed so that undated articles take a known day and date checks have a known limit;
// TearDown releases it.
class CrawlArticle : public ::testing::Test {
 protected:
  void SetUp() override { SetFixedNow(DateTime::FromParts(2026, 12, 12, 12, 0, 0)); }
  void TearDown() override { ClearFixedNow(); }

  // n Chinese characters of running text.
  static std::string Han(int n) {
    std::string s;
    // Each repetition adds one two-byte GBK character, so n is also the width.
    for (int i = 0; i < n; ++i) s += "文"_gbk;
    return s;
  }
  // A page with navigation links around one text stretch of `han` characters.
  static std::string PageWithStretch(int han, const std::string& dateLine) {
    // The date line and the stretch sit between the leading and trailing links, so only the
    // stretch can qualify as article text.
    return "<body><div><a href=\"/\">" + "首页"_gbk + "</a> | <a href=\"/n/\">" + "新闻"_gbk + "</a></div>" + "<p>" +
           dateLine + "</p><p>" + Han(han) + "</p><a href=\"/x\">" + "返回"_gbk + "</a></body>";
  }
};

// Width counts Chinese characters as one and ASCII characters as half, dropping the half, so three
// letters give 1; blanks, tags and character references count nothing.
TEST_F(CrawlArticle, WidthCountsChineseAsOneAndAsciiAsHalf) {
  EXPECT_EQ(DisplayWidth("新闻"_gbk), 2);
  EXPECT_EQ(DisplayWidth("abcd"), 2);
  EXPECT_EQ(DisplayWidth("abc"), 1);
  EXPECT_EQ(DisplayWidth("a b c d"), 2);  // blanks count nothing
  EXPECT_EQ(DisplayWidth("<em>" + "新闻"_gbk + "</em>&nbsp;x"), 2);
  // HanCount ignores ASCII letters: two letters and four Chinese characters give 4.
  EXPECT_EQ(HanCount("ab" + "新闻标题"_gbk), 4);
}

// A title 15 wide makes the page an article without any stretch, so content is the whole body and
// the date comes from its text.
TEST_F(CrawlArticle, WideTitleIsAlwaysAnArticle) {
  const std::string title = "科技创新大会今日在北京隆重开幕"_gbk;  // 15 wide
  const std::string body = "<body><p>2026-12-10 08:30</p><p>" + "短文"_gbk + "</p></body>";
  const Article a = FindArticle(title, body);
  EXPECT_TRUE(a.isArticle);
  EXPECT_EQ(a.content, body);
  EXPECT_EQ(a.date, "2026-12-10 08:30");
}

// 121 characters qualify and 120 do not, so a stretch must exceed 120. The content is the stretch
// without the navigation, and an empty page is no article.
TEST_F(CrawlArticle, NarrowTitleNeedsALongStretchBetweenLinks) {
  const std::string title = "短标题"_gbk;
  const Article with = FindArticle(title, PageWithStretch(121, "2026-12-01"));
  EXPECT_TRUE(with.isArticle);
  EXPECT_NE(with.content.find(Han(121)), std::string::npos);
  EXPECT_EQ(with.content.find("首页"_gbk), std::string::npos);
  EXPECT_EQ(with.date, "2026-12-01");

  EXPECT_FALSE(FindArticle(title, PageWithStretch(120, "2026-12-01")).isArticle);
  EXPECT_FALSE(FindArticle(title, "").isArticle);
}

// Under the default rules an undated page takes the fixed clock's day; the subscription rules
// leave the date empty while still accepting the article.
TEST_F(CrawlArticle, UndatedArticleIsDatedTodayExceptForSubscriptions) {
  const std::string title = "科技创新大会今日在北京隆重开幕"_gbk;
  const std::string body = "<body><p>" + Han(30) + "</p></body>";
  EXPECT_EQ(FindArticle(title, body).date, "2026-12-12");
  const Article sub = FindArticle(title, body, SubscriptionArticleRules());
  EXPECT_TRUE(sub.isArticle);
  EXPECT_EQ(sub.date, "");
}

// A 100-character stretch is short of the default limit but enough under the subscription rules.
TEST_F(CrawlArticle, SubscriptionStretchNeedsOnlyEightyCharacters) {
  const std::string page = PageWithStretch(100, "2026-12-01");
  EXPECT_FALSE(FindArticle("短标题"_gbk, page).isArticle);
  EXPECT_TRUE(FindArticle("短标题"_gbk, page, SubscriptionArticleRules()).isArticle);
}

struct DateCase {
  const char* text;  // UTF-8
  const char* expected;
};

class FindDateTable : public ::testing::TestWithParam<DateCase> {
 protected:
  void SetUp() override { SetFixedNow(DateTime::FromParts(2026, 12, 12, 12, 0, 0)); }
  void TearDown() override { ClearFixedNow(); }
};

// The first date is taken unless it lies more than a day ahead of the clock or before 2010.
// Figures may be split by -, / or ., or written as year, month and day in figures or Chinese
// numerals, and the parts keep their padding as written. The ideographic zero, eight digits run
// together, an impossible month or day and plain counts give no date.
TEST_P(FindDateTable, FindsTheFirstDateNotInTheFuture) {
  EXPECT_EQ(FindDate(Utf8ToGbk(GetParam().text)), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FindDateTable,
    ::testing::Values(DateCase{"发布时间：2024-05-06 10:20 来源：新华社", "2024-05-06 10:20"},
                      DateCase{"2024-05-06 10:20:30 编辑", "2024-05-06 10:20:30"},
                      DateCase{"本报讯 2024年5月6日 10时20分 记者", "2024-5-6 10:20"},
                      DateCase{"时间：2024年05月06日", "2024-05-06"},
                      DateCase{"日期：二零二四年五月六日", "2024-5-6"},
                      DateCase{"二零二四年五月六日电", "2024-5-6"},
                      DateCase{"2024/5/6 阅读", "2024-5-6"},
                      DateCase{"2024.05.06", "2024-05-06"},
                      DateCase{"2024-05-06 共有 30 条", "2024-05-06"},
                      DateCase{"2031-01-01 预告 2025-03-04 正文", "2025-03-04"},
                      DateCase{"2026-12-13", "2026-12-13"},  // within a day ahead
                      DateCase{"2026-12-14 预告", ""},
                      DateCase{"2009-05-06 旧闻", ""},       // before 2010
                      DateCase{"二〇二四年五月六日", ""},      // the ideographic zero is no figure
                      DateCase{"20240506", ""},
                      DateCase{"2025-13-45", ""},
                      DateCase{"阅读 1234 次，共 2 页", ""},
                      DateCase{"", ""}));

struct RealPage {
  const char* file;
  const char* date;
};

class RealArticlePages : public ::testing::TestWithParam<RealPage> {};

// Pages of real news sites (GBK, UTF-8, and UTF-8 declared as gb2312), as they arrive.
TEST_P(RealArticlePages, AreArticlesWithTheirPublicationDate) {
  std::ifstream in(std::string("/work/shared/fixtures/real/") + GetParam().file, std::ios::binary);
  if (!in) GTEST_SKIP() << "real fixture pages not available";
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string page = Utf8OrRaw(ss.str());
  SetFixedNow(DateTime::FromParts(2026, 12, 12, 12, 0, 0));
  const Article narrow = FindArticle("短标题"_gbk, page);
  const Article wide = FindArticle("一篇足够宽的新闻标题用来判定文章"_gbk, page);
  ClearFixedNow();
  EXPECT_TRUE(narrow.isArticle);
  EXPECT_LT(narrow.content.size(), page.size());
  EXPECT_EQ(wide.date, GetParam().date);
}

INSTANTIATE_TEST_SUITE_P(Files, RealArticlePages,
                         ::testing::Values(RealPage{"article-gbk-sina.html", "2019-09-09 20:52"},
                                           RealPage{"article-utf8-sina.html", "2019-09-09 20:52"},
                                           RealPage{"article-utf8-declared-gb2312.html", "2019-09-23 07:48"}));

}  // namespace
