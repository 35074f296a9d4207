// The microblog pages: paging with a full last page, the page number lowered
// beyond the last page, the two-per-row overview, and the post text.
#include "client/pages/page_state.h"
#include "tests/client/pages_fixture.h"

namespace {

// Fixture on top of PagesDb whose helper fills one keyword with a chosen number of microblog
// posts, each an hour older than the last.
class WeiboPages : public PagesDb {
 protected:
  void AddPosts(const std::string& keyword, int count) {
    for (int i = 1; i <= count; ++i) {
      ItemSpec it;
      it.keyword = keyword;
      it.type = "微博";
      it.title = "post";
      // Post i is i hours old, so post 1 is the newest and post `count` the oldest.
      it.hoursAgo = i;
      // The number is zero-padded to two digits, e.g. i=7 gives "p07 text" and i=25 gives "p25
      // text", so every post marker has the same width.
      it.nrzy = std::string("p") + (i < 10 ? "0" : "") + std::to_string(i) + " text";
      AddItem(it);
    }
  }
};

TEST_F(WeiboPages, KeywordPageShowsAFullLastPageAndStepsBackBeyondIt) {
  settings.clsnum = 10;
  AddKeyword("alpha", AddCategory("甲类"));
  AddPosts("alpha", 25);
  state.page = 3;
  PageResult r = BuildWeiboKeywordPage(*db, state, settings, "alpha");
  ASSERT_TRUE(r.written) << r.error;
  EXPECT_TRUE(r.file.ends_with("/image/weibo.htm"));
  // With 25 posts at 10 per page, cutting at 20 would leave only posts 21–25 on page 3. The
  // expected 16–25 shows the last page is filled back to ten posts, overlapping page 2.
  EXPECT_EQ(Numbers(Page("weibo.htm"), "p"), Range(16, 25));
  EXPECT_EQ(state.page, 3);
  EXPECT_EQ(GbkToUtf8(r.label), "第3/3页");

  // Page 4 lies past the last page of three.
  state.page = 4;
  r = BuildWeiboKeywordPage(*db, state, settings, "alpha");
  ASSERT_TRUE(r.written);
  EXPECT_TRUE(Numbers(Page("weibo.htm"), "p").empty());
  // The out-of-range page number is lowered back to the last page, yet the page written lists no
  // posts.
  EXPECT_EQ(state.page, 3);
  // The count line still reports all 25 posts, whatever page was asked for.
  EXPECT_NE(Page("weibo.htm").find("当前微博信息数：<em>25</em>"), std::string::npos);
}

TEST_F(WeiboPages, OverviewLaysOutCategoriesTwoPerRow) {
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "类" + std::to_string(i);
    // The second argument gives each category its own number, 1 to 3.
    AddKeyword("k" + std::to_string(i), AddCategory(name, i));
  }
  AddPosts("k1", 2);
  const PageResult r = BuildWeiboOverviewPage(*db, state, settings);
  ASSERT_TRUE(r.written) << r.error;
  EXPECT_TRUE(r.hidePaging);
  const std::string page = Page("weibo.htm");
  // One full row with its separator, then the third category's left list alone.
  EXPECT_EQ(Occurrences(page, "layout_line3.gif"), 1);
  EXPECT_EQ(Occurrences(page, "<OL id=weibo class=holder>"), 1);
  EXPECT_GT(page.find("<H3>类3--微博</H3>"), page.find("layout_line3.gif"));
  EXPECT_NE(page.find("<SCRIPT src=\"weibo2.js\"></SCRIPT>"), std::string::npos);
  EXPECT_EQ(Numbers(page, "p"), Range(1, 2));
  // After the overview is built, no row in newstab has zt=0, including the two posts just added.
  EXPECT_EQ(Number("select count(1) from newstab where zt=0"), 0);
}

TEST_F(WeiboPages, PostPicturesAreMadeAbsoluteAndClickable) {
  AddKeyword("alpha", AddCategory("甲类"));
  ItemSpec it;
  it.keyword = "alpha";
  it.type = "微博";
  it.nrzy = "see <IMG src=\"/a.jpg\"> and <img src=\"http://pics.example.com/b.jpg\">";
  AddItem(it);
  ASSERT_TRUE(BuildWeiboKeywordPage(*db, state, settings, "alpha").written);
  const std::string page = Page("weibo.htm");
  // The root-relative "/a.jpg" must come out with a fixed scheme and host in front of it.
  EXPECT_NE(page.find("src=\"http://www.baidu.com/a.jpg\""), std::string::npos);
  // Only one of the two pictures carries the click handler, and the next check shows it is the one
  // whose address was already absolute, together with its title.
  EXPECT_EQ(Occurrences(page, "window.open(this.src)"), 1);
  EXPECT_NE(page.find("title=\"点击看大图\" src=\"http://pics.example.com/b.jpg\""), std::string::npos);
}

}  // namespace
