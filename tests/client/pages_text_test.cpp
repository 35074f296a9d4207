// Widths and cuts of titles, microblog post texts, the kind lists and the paging rule.
#include <gtest/gtest.h>

#include "client/pages/page_state.h"
#include "client/pages/paging.h"
#include "client/pages/title_fit.h"
#include "client/pages/weibo_text.h"
#include "common/core/gbk.h"

namespace {

const char* const kThirty = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string Chars(int n) {  // the first n characters of kThirty, UTF-8
  return std::string(kThirty).substr(0, static_cast<std::size_t>(n) * 3);
}

TEST(DisplayWidth, CountsPrintableBytesHalved) {
  struct Case {
    const char* text;
    int width;
  };
  const Case cases[] = {
      {"", 0},          {"abcd", 2},           {"abc", 1},          {"a b c", 1},
      {"新闻", 2},       {"新闻ab", 3},          {"<em>新闻</em>", 2}, {"新&nbsp;闻", 2},
      {"\t\r\n", 0},
      // Four-byte characters (beyond GBK) read as wide as a Chinese one.
      {"äö", 2},        {"😀", 1},             {"a😀", 1},          {"ß<b>x</b>", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayWidth(Utf8ToGbk(c.text)), c.width) << c.text;
}

TEST(FitTitle, CutsAfterTheFirstPrefixWiderThanTheRest) {
  struct Case {
    std::string title;
    int reserved;
    std::string fitted;
  };
  // A cut title ends in "…".
  const Case cases[] = {
      {kThirty, 0, Chars(26) + "…"},
      {kThirty, 3, Chars(23) + "…"},
      {Chars(25), 0, Chars(25)},  // fits: whole
      {Chars(26), 0, Chars(26)},  // nothing left out
      {Chars(5), 0, Chars(5)},
      // A cut inside a highlighted word gets its closing mark.
      {Chars(20) + "<em>" + Chars(10) + "</em>", 0, Chars(20) + "<em>" + Chars(6) + "</em>…"},
      // Tags are never cut and count nothing.
      {"<b>" + Chars(30) + "</b>", 0, "<b>" + Chars(26) + "…"},
      {"<b>" + Chars(26) + "</b>", 0, "<b>" + Chars(26)},
      // Half-width text: 52 printable bytes make 26 units.
      {std::string(60, 'a'), 0, std::string(52, 'a') + "…"},
      // A four-byte character at the cut is taken whole, never in part.
      {Chars(25) + "ä" + Chars(5), 0, Chars(25) + "ä…"},
      {std::string(49, 'a') + "ßbbb", 0, std::string(49, 'a') + "ß…"},
      {Repeat("😀", 30), 0, Repeat("😀", 26) + "…"},
      {Repeat("𠀀", 24) + "<em>„Grüße“</em>", 0, Repeat("𠀀", 24) + "<em>„Gr</em>…"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GbkToUtf8(FitTitle(Utf8ToGbk(c.title), c.reserved)), c.fitted) << c.title << " / " << c.reserved;
  }
}

TEST(PrepareWeiboText, FirstPictureAddressAndLaterPictures) {
  const std::string click = "<IMG  onclick =\"window.open(this.src);\"  title=\"点击看大图\" ";
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"no picture here", "no picture here"},
      {"<img src=\"/a.jpg\"> x <IMG src=\"/b.jpg\">",
       "<img src=\"http://www.baidu.com/a.jpg\"> x " + click + "src=\"/b.jpg\">"},
      {"<img src=\"http://img.baidu.com/a.jpg\">", "<img src=\"sina.jpg\">"},
      {"<img src=\"https://pics.example.com/a.jpg\">", "<img src=\"https://pics.example.com/a.jpg\">"},
      {"<img src=\"unterminated", "<img src=\"unterminated"},
  };
  for (const Case& c : cases) EXPECT_EQ(GbkToUtf8(PrepareWeiboText(Utf8ToGbk(c.text))), c.shown) << c.text;
}

TEST(EnabledTypes, FollowTheKindSwitches) {
  PageSettings s;
  EXPECT_EQ(GbkToUtf8(EnabledTypes(s)), "'新闻','论坛','贴吧','博客','微信'");
  EXPECT_EQ(GbkToUtf8(EnabledTypesWithWeibo(s)), "'新闻','论坛','贴吧','微博','博客','微信'");
  s.bbs = s.tieba = s.weixin = false;
  s.weibo = false;
  EXPECT_EQ(GbkToUtf8(EnabledTypes(s)), "'新闻','博客'");
  EXPECT_EQ(GbkToUtf8(EnabledTypesWithWeibo(s)), "'新闻','博客'");
}

TEST(Paging, PageCountAndPageSizes) {
  struct Case {
    int count, page, size, pages, remainder;
  };
  const Case cases[] = {{0, 1, 10, 1, 0},  {25, 1, 10, 3, 10}, {25, 3, 10, 3, 5},
                        {25, 4, 10, 3, 0}, {30, 3, 10, 3, 10}, {31, 4, 10, 4, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(PageCountOf(c.count, c.size), c.pages);
    EXPECT_EQ(PageRemainder(c.count, c.page, c.size), c.remainder);
  }
  PagedQuery q{"id", "from t where 1=1", "EMPTY", 25, 4, 10, false};
  EXPECT_EQ(PageQuery(q), "EMPTY");
}

}  // namespace
