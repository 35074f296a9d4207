// Tidying of typed keywords, names, filter words, source lists and addresses.
#include <gtest/gtest.h>

#include "client/list_rules/address_rules.h"
#include "client/list_rules/name_rules.h"
#include "common/core/gbk.h"

namespace {

TEST(ListRulesText, KeywordsAreNormalisedInTheirOrder) {
  struct Case {
    std::string typed, expected;
  } cases[] = {
      {"  新闻 发布  "_gbk, "新闻 发布"_gbk},
      {"a,b", "a b"},
      {"甲，乙"_gbk, "甲 乙"_gbk},
      {"甲　乙"_gbk, "甲 乙"_gbk},
      {"it's", "its"},
      {"why?", "why"},
      {"a  b", "a b"},
      {"a   b", "a  b"},  // one pass over double blanks
      {"a, b", "a  b"},   // commas become blanks after the double blanks were made single
      {"'?'", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NormaliseKeyword(c.typed), c.expected) << c.typed;
}

TEST(ListRulesText, ReplacementsNeverMatchAcrossCharacters) {
  // "，" is A3 AC in GBK; here those bytes straddle "。" (A1 A3) and the next character (AC 41).
  std::string tricky = "\xA1\xA3\xAC\x41";  // a lone pair, then a stray byte and 'A'
  EXPECT_EQ(ReplaceChars(tricky, "\xA3\xAC", " "), tricky);
  EXPECT_EQ(ReplaceChars("a\xA3\xAC"
                         "b",
                         "\xA3\xAC", " "),
            "a b");
}

TEST(ListRulesText, NamesLoseQuotesBlanksAndQuestionMarks) {
  EXPECT_EQ(CleanName("  体 育'新闻? "_gbk), "体育新闻"_gbk);
  EXPECT_EQ(CleanName(" ' ? ' "), "");
}

TEST(ListRulesText, FilterWordsKeepSingleBlanksBetweenTerms) {
  EXPECT_EQ(NormaliseFilterWordForAdd(" 代开,发票 "_gbk), "代开 发票"_gbk);
  EXPECT_EQ(NormaliseFilterWordForAdd("代开，发票"_gbk), "代开 发票"_gbk);
  EXPECT_EQ(NormaliseFilterWordForAdd("代开　发票"_gbk), "代开 发票"_gbk);
  EXPECT_EQ(NormaliseFilterWordForEdit(" a,b, "), "a b");
}

TEST(ListRulesText, SourceListsAreBuiltAndTestedWrappedInCommas) {
  EXPECT_EQ(BuildSourceList(true, {"默认"_gbk, "体育"_gbk}), "系统内置,默认,体育"_gbk);
  EXPECT_EQ(BuildSourceList(false, {"默认"_gbk, "体育"_gbk}), "默认,体育"_gbk);
  EXPECT_EQ(BuildSourceList(false, {}), "");
  EXPECT_TRUE(SourceListHas("系统内置,默认"_gbk, "默认"_gbk));
  EXPECT_FALSE(SourceListHas("系统内置,默认组"_gbk, "默认"_gbk));
  EXPECT_FALSE(SourceListHas("默认"_gbk, "系统内置"_gbk));
}

TEST(ListRulesText, AddressesAreCheckedThenNormalised) {
  struct Case {
    std::string name, address, problem;
  } cases[] = {
      {"", "http://a.com", "请输入网站名"_gbk},
      {"x", "", "请输入网站地址"_gbk},
      {"x", "HTTP://", "请输入网站地址"_gbk},
      {"x", "abcdef", "网址输入错误!"_gbk},
      {"x", ".abcdef", "网址输入错误!"_gbk},
      {"x", "a.cn", "网址输入错误!"_gbk},
      {"x", "www.a.cn", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EntryProblem(c.name, c.address), c.problem) << c.address;

  // scheme and host in lower case; path, query and fragment as typed (servers tell their case apart)
  const struct {
    std::string typed, stored;
  } addresses[] = {
      {"WWW.Sina.com.cn/News", "http://www.sina.com.cn/News"},
      {"Http://A.com", "http://a.com"},
      {"https://A.com/x", "https://a.com/x"},  // a secure address keeps its scheme
      {"HTTPS://Feeds.FeedBurner.com/NSHipster?Format=RSS#Top", "https://feeds.feedburner.com/NSHipster?Format=RSS#Top"},
      {"Example.COM?Q=A", "http://example.com?Q=A"},
      {"Example.COM#Top", "http://example.com#Top"},
      {"http://Ann:PW@Example.COM:8080/A", "http://Ann:PW@example.com:8080/A"},
      {"http://Example.COM/a@B", "http://example.com/a@B"},
      {"A.com/新闻/Index.HTML"_gbk, "http://a.com/新闻/Index.HTML"_gbk},
      {"http://\x81\x41.CN/", "http://\x81\x41.cn/"},  // a double-byte character whose second byte is a letter
  };
  for (const auto& a : addresses) EXPECT_EQ(NormaliseAddress(a.typed), a.stored) << a.typed;
  EXPECT_EQ(TidyEntry("  'a'b  "), "ab");
}

TEST(ListRulesText, SiteDialogRefusesMalformedAndNonBlogAddresses) {
  const std::string bad = "网址输入有错，请仔细检查!"_gbk;
  EXPECT_EQ(AddressFormProblem("http://a.com//b"), bad);
  EXPECT_EQ(AddressFormProblem("http://http://a.com"), bad);
  EXPECT_EQ(AddressFormProblem("http://a.com::80/"), bad);
  EXPECT_EQ(AddressFormProblem("http://a.com/b/c"), "");
  EXPECT_EQ(BlogAddressProblem("http://news.sina.com.cn/x"), "抱歉，系统怀疑该网址非博客，请重新归类!"_gbk);
  EXPECT_EQ(BlogAddressProblem("http://blog.sina.com.cn/"), "博客类网址必须具体指定是哪个用户的博客!"_gbk);
  EXPECT_EQ(BlogAddressProblem("http://blog.sina.com.cn/ab"), "博客类网址必须具体指定是哪个用户的博客!"_gbk);
  EXPECT_EQ(BlogAddressProblem("http://blog.sina.com.cn/abc"), "");
  EXPECT_EQ(BlogAddressProblem("http://example.com/MyBLOG/abc"), "");  // the path keeps its case
}

}  // namespace
