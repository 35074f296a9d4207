// The publication time a page states in its metadata, each form and its precedence,
// and which date an article is stored with when the metadata and the date its text
// shows disagree. Local time is China's (eight hours east of UTC).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "collector/crawl/crawl_article.h"
#include "collector/crawl/crawl_stated_time.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "tests/support/local_zone.h"

namespace {

// Each test runs with the clock fixed at 2026-12-12 12:00:00 and the local zone set to CST-8.
// Times given with a zone are converted to this local time, and times without one are read as
// local.
class StatedTime : public ::testing::Test {
 protected:
  // The fixed "now" drives the future check. A stated time more than a day past it is refused, so
  // 2027-01-01 falls through to the next form, while 2026-12-13 08:00 is only twenty hours ahead
  // and is kept.
  void SetUp() override { SetFixedNow(DateTime::FromParts(2026, 12, 12, 12, 0, 0)); }
  void TearDown() override { ClearFixedNow(); }
  LocalZone zone{"CST-8"};
};

struct MetaCase {
  const char* what;
  const char* page;
  const char* expected;  // "" for none
};

class StatedTimeForms : public StatedTime, public ::testing::WithParamInterface<MetaCase> {};

TEST_P(StatedTimeForms, ReadsThePublicationTime) {
  const MetaCase& c = GetParam();
  const std::optional<DateTime> t = StatedPublicationTime(c.page);
  // No stated time is compared as the empty string. Otherwise the full "YYYY-MM-DD HH:MM:SS" form
  // is compared.
  EXPECT_EQ(t ? FormatDateTimeFull(*t) : std::string(), c.expected) << c.what;
}

// Worked conversions: 08:28:35Z plus eight hours gives 16:28:35. 23:30 at -05:00 is 04:30 UTC the
// next day, which is 12:30 local. A date alone reads as midnight. A time element counts only
// inside <article>, and JSON only inside an ld+json script. article:published_time wins over
// itemprop even when it comes later in the page.
INSTANTIATE_TEST_SUITE_P(
    Forms, StatedTimeForms,
    ::testing::Values(
        MetaCase{"article:published_time with a zone",
                 R"(<head><meta property="article:published_time" content="2019-09-07T16:28:35+08:00"></head>)",
                 "2019-09-07 16:28:35"},
        MetaCase{"og:published_time in UTC, content first",
                 R"(<meta content="2019-09-07T08:28:35Z" property="og:published_time"/>)", "2019-09-07 16:28:35"},
        MetaCase{"a zone west of UTC", R"(<meta property="article:published_time" content="2019-09-06T23:30:00-05:00">)",
                 "2019-09-07 12:30:00"},
        MetaCase{"PubDate without a zone is local", R"(<META NAME="PubDate" CONTENT="2022-02-11 09:52">)",
                 "2022-02-11 09:52:00"},
        MetaCase{"publishdate, unquoted", R"(<meta name=publishdate content=2022-02-11>)", "2022-02-11 00:00:00"},
        MetaCase{"itemprop on a meta", R"(<meta itemprop="datePublished" content="2016/03/19 08:15" />)",
                 "2016-03-19 08:15:00"},
        MetaCase{"itemprop on a time element",
                 R"(<div><time class="date" itemprop="datePublished" datetime="2017-12-09T00:26:00+08:00">x</time></div>)",
                 "2017-12-09 00:26:00"},
        MetaCase{"JSON-LD datePublished",
                 R"(<script type="application/ld+json">{"@type": "NewsArticle", "datePublished" : "2018-02-28T14:31:29+08:00"}</script>)",
                 "2018-02-28 14:31:29"},
        MetaCase{"JSON-LD pubDate of Baidu's article markup",
                 R"(<script type="application/ld+json">{"@context": "https://ziyuan.baidu.com/contexts/cambrian.jsonld", "pubDate": "2019-09-09T19:32:27"}</script>)",
                 "2019-09-09 19:32:27"},
        MetaCase{"a time element inside the article",
                 R"(<time datetime="2018-09-16">nav</time><article><h1>t</h1><time datetime="2020-05-01T10:00:00+08:00">x</time></article>)",
                 "2020-05-01 10:00:00"},
        MetaCase{"a time element outside any article", R"(<div><time datetime="2020-05-01T10:00:00+08:00">x</time></div>)",
                 ""},
        MetaCase{"JSON in a plain script", R"(<script>var a = {"datePublished": "2019-01-01"};</script>)", ""},
        MetaCase{"a future time gives way to the next form",
                 R"(<meta property="article:published_time" content="2027-01-01T00:00:00+08:00"><meta name="pubdate" content="2026-12-11 08:00">)",
                 "2026-12-11 08:00:00"},
        MetaCase{"within a day ahead is not yet the future",
                 R"(<meta property="article:published_time" content="2026-12-13T08:00:00+08:00">)", "2026-12-13 08:00:00"},
        MetaCase{"before 2010", R"(<meta property="article:published_time" content="2009-12-31T23:00:00+08:00">)", ""},
        MetaCase{"no date-time", R"(<meta property="article:published_time" content="yesterday">)", ""},
        MetaCase{"article:published_time before itemprop",
                 R"(<meta itemprop="datePublished" content="2018-09-16 00:00"><meta property="article:published_time" content="2018-09-16T15:31:57+08:00">)",
                 "2018-09-16 15:31:57"},
        MetaCase{"other metadata only", R"(<meta name="weibo: article:update_at" content="2019-09-07 09:08:25">)", ""}));

struct DateCase {
  const char* what;
  // This is the text date in the form FindDate returns it, either a day alone or a day with hours
  // and minutes, or "" when the text shows none.
  const char* textDate;  // as FindDate gives it
  std::optional<DateTime> stated;
  const char* expected;
};

class ArticleDateRule : public StatedTime, public ::testing::WithParamInterface<DateCase> {};

TEST_P(ArticleDateRule, ChoosesBetweenTextAndMetadata) {
  const DateCase& c = GetParam();
  EXPECT_EQ(ArticleDate(c.textDate, c.stated), c.expected) << c.what;
}

// A text date close to the stated time is kept as written: 04:04 against 06:52 on the same day, or
// 08:19 against 16:19, exactly eight hours later. A day-only text on the stated day takes the full
// stated time. A day-only text one day earlier stays. A text years away, or no text date at all,
// yields the stated time in full form.
INSTANTIATE_TEST_SUITE_P(
    Rule, ArticleDateRule,
    ::testing::Values(
        DateCase{"the reader's date near a later metadata time", "2019-09-07 04:04",
                 DateTime::FromParts(2019, 9, 7, 6, 52, 51), "2019-09-07 04:04"},
        DateCase{"a local time labelled UTC", "2018-07-31 08:19", DateTime::FromParts(2018, 7, 31, 16, 19, 35),
                 "2018-07-31 08:19"},
        DateCase{"a day-only text on the stated day", "2019-09-07", DateTime::FromParts(2019, 9, 7, 16, 28, 35),
                 "2019-09-07 16:28:35"},
        DateCase{"a day-only text a day before", "2022-01-27", DateTime::FromParts(2022, 1, 28), "2022-01-27"},
        DateCase{"a text date far from the metadata", "2012-06-01 10:00", DateTime::FromParts(2021, 1, 29, 13, 18),
                 "2021-01-29 13:18:00"},
        DateCase{"no text date", "", DateTime::FromParts(2022, 6, 2, 13, 48), "2022-06-02 13:48:00"},
        DateCase{"no metadata", "2019-09-07 04:04", std::nullopt, "2019-09-07 04:04"},
        DateCase{"neither", "", std::nullopt, ""}));

// The body's only visible date is "06/02/2022 - 13:48", a form the text search does not read.
TEST_F(StatedTime, ArticleWhoseVisibleDateIsNoChineseFormIsDatedFromItsMetadata) {
  const std::string body = "<body><div><h1>" + "一篇足够宽的新闻标题用来判定文章"_gbk +
                           "</h1><p>06/02/2022 - 13:48</p><p>" + "正文"_gbk + "</p></div></body>";
  // The fourth argument is the stated time. With it, the article is dated from the metadata in
  // full form.
  const Article withMeta = FindArticle("一篇足够宽的新闻标题用来判定文章"_gbk, body, {}, DateTime::FromParts(2022, 6, 2, 13, 48));
  EXPECT_EQ(withMeta.date, "2022-06-02 13:48:00");
  // without it the text search finds nothing and the page is dated today, as before
  EXPECT_EQ(FindArticle("一篇足够宽的新闻标题用来判定文章"_gbk, body).date, "2026-12-12");
  // Under SubscriptionArticleRules, the same page without a stated time gets no date at all
  // instead of today's.
  EXPECT_EQ(FindArticle("一篇足够宽的新闻标题用来判定文章"_gbk, body, SubscriptionArticleRules()).date, "");
}

}  // namespace
