// The forum-style list and the subscription pages.
#include "client/pages/page_state.h"
#include "tests/client/pages_fixture.h"

namespace {

// The fixture adds two helpers that write subscription rows straight into the database, with the
// text converted to GBK first, so the tests can build subscription pages without the collector.
class ListPages : public PagesDb {
 protected:
  // Inserts one item into blogstab under page pageId, dated hoursAgo hours before FixedNow, with
  // zt 0 so it starts out unseen. It returns the new row id so a test can read that item's zt back
  // later.
  std::int64_t AddSubscriptionItem(int pageId, const std::string& title, double hoursAgo) {
    db->Execute("insert into blogstab(keyid,title,dtime,url,source,zt) values(" + std::to_string(pageId) + "," +
                Q(Utf8ToGbk(title)) + "," + JetDate(FixedNow().AddHours(-hoursAgo)) + ",'http://example.com/s','" +
                "某页"_gbk + "',0)");
    return db->LastInsertId();
  }
  // Creates a column in OrderTop, then a valid page in OrderPage under that column. The returned
  // page id is the keyid that AddSubscriptionItem expects.
  int AddSubscribedPage(const std::string& column, const std::string& page) {
    db->Execute("insert into OrderTop(TopName,iord) values(" + Q(Utf8ToGbk(column)) + ",1)");
    // The column's id has to be read before the second insert, because LastInsertId would then
    // return the page's id.
    const auto top = db->LastInsertId();
    db->Execute("insert into OrderPage(webname,website,topid,isvalid,cjfs) values(" + Q(Utf8ToGbk(page)) +
                ",'http://example.com/'," + std::to_string(top) + ",true,'" + "快速采集"_gbk + "')");
    return static_cast<int>(db->LastInsertId());
  }
};

// With clsnum 10 and 15 news items there are 2 pages: page 1 shows 1 to 10 and page 2 the
// remaining 11 to 15. Page 3 lies past the end and shows nothing, but pageCount stays 2. The LAST
// link appears on every page, and a forum-style build never sets the label.
TEST_F(ListPages, ForumStylePagesByTheRemainder) {
  settings.clsnum = 10;
  AddKeyword("alpha", AddCategory("甲类"));
  AddNumbered("alpha", "新闻", "n", 15);
  state.kind = PageKind::kKeyword;
  state.name = "alpha";
  struct Case {
    int page;
    std::vector<int> shown;
  };
  for (const Case& k : {Case{1, Range(1, 10)}, Case{2, Range(11, 15)}, Case{3, {}}}) {
    state.page = k.page;
    const PageResult r = BuildForumStylePage(*db, state, settings);
    ASSERT_TRUE(r.written);
    const std::string page = Page("ansxx.htm");
    EXPECT_EQ(Numbers(page, "n"), k.shown) << k.page;
    EXPECT_NE(page.find("href=\"LAST:1\""), std::string::npos);
    EXPECT_EQ(state.pageCount, 2);
    EXPECT_FALSE(r.setLabel);
  }
}

// A forum item 100 days old is still listed when the content switch is set to web content. The
// news and microblog items are left out, and the count shows only that one item.
TEST_F(ListPages, ForumStyleWebContentIgnoresTheDaysWindow) {
  AddKeyword("alpha", AddCategory("甲类"));
  ItemSpec old;
  old.keyword = "alpha";
  old.type = "论坛";
  old.title = "w01";
  old.hoursAgo = 24 * 100;
  AddItem(old);
  AddNumbered("alpha", "新闻", "n", 1);
  AddNumbered("alpha", "微博", "x", 1);
  // The content name is compared in GBK, as the database stores it.
  state.forumContent = "网页"_gbk;
  ASSERT_TRUE(BuildForumStylePage(*db, state, settings).written);
  const std::string page = Page("ansxx.htm");
  EXPECT_EQ(Numbers(page, "w"), Range(1, 1));
  EXPECT_TRUE(Numbers(page, "n").empty());
  EXPECT_TRUE(Numbers(page, "x").empty());
  EXPECT_NE(page.find("全部网页当前信息数：<em>1</em>"), std::string::npos);
  // The current content's switch link is the open, red one.
  EXPECT_NE(page.find("<img src=\"folderopen.png\" border=0></span><font color=red>显示网页</font>"),
            std::string::npos);
}

// The row keeps the em markup, while the tooltip holds the title with its tags and quotes
// stripped, followed directly by the URL.
TEST_F(ListPages, HighlightsStayInTheRowAndLeaveTheTooltip) {
  AddKeyword("alpha", AddCategory("甲类"));
  ItemSpec it;
  it.keyword = "alpha";
  it.title = "big <em>alpha</em> \"news\"";
  AddItem(it);
  ASSERT_TRUE(BuildForumStylePage(*db, state, settings).written);
  const std::string page = Page("ansxx.htm");
  EXPECT_NE(page.find("title=\"big alpha newshttp://example.com/a\"  target=_blank>big <em>alpha</em> \"news\""),
            std::string::npos);
}

// The first build marks the item with new2.gif and sets its zt to 1. A second build of the same
// column therefore shows no new mark.
TEST_F(ListPages, SubscriptionItemIsNewOnlyOnce) {
  const int pageId = AddSubscribedPage("栏目一", "某页");
  const auto id = AddSubscriptionItem(pageId, "s01", 2);
  state.kind = PageKind::kSubscriptionColumn;
  state.name = "栏目一"_gbk;
  PageResult r = BuildSubscriptionPage(*db, state, settings);
  ASSERT_TRUE(r.written) << r.error;
  EXPECT_TRUE(r.file.ends_with("/image/order.htm"));
  std::string page = Page("order.htm");
  EXPECT_EQ(Numbers(page, "s"), Range(1, 1));
  EXPECT_EQ(Occurrences(page, "new2.gif"), 1);
  EXPECT_NE(page.find("栏目一当前订阅新闻：<em>1</em>"), std::string::npos);
  EXPECT_EQ(Zt(id, "blogstab"), 1);
  ASSERT_TRUE(BuildSubscriptionPage(*db, state, settings).written);
  EXPECT_EQ(Occurrences(Page("order.htm"), "new2.gif"), 0);
}

// With no subscribed page, the all-subscriptions page explains how to subscribe and links to the
// subscriptions window. Adding one page removes that text.
TEST_F(ListPages, MySubscriptionsWithoutAnySubscribedPageSaysHowToSubscribe) {
  state.kind = PageKind::kAllSubscriptions;
  ASSERT_TRUE(BuildSubscriptionPage(*db, state, settings).written);
  EXPECT_NE(Page("order.htm").find("还没有订阅网页"), std::string::npos);
  EXPECT_NE(Page("order.htm").find("href=\"WINDOW:subscriptions\""), std::string::npos);
  AddSubscribedPage("栏目一", "某页");
  ASSERT_TRUE(BuildSubscriptionPage(*db, state, settings).written);
  EXPECT_EQ(Page("order.htm").find("还没有订阅网页"), std::string::npos);
}

// The filter names an unknown column, so the query fails. The result is not written and no
// order.htm is left behind.
TEST_F(ListPages, FailingSubscriptionQueryAbandonsTheBuild) {
  state.kind = PageKind::kAllSubscriptions;
  state.filter = " and nosuchcolumn=1 ";
  const PageResult r = BuildSubscriptionPage(*db, state, settings);
  EXPECT_FALSE(r.written);
  EXPECT_FALSE(Exists("order.htm"));
}

}  // namespace
