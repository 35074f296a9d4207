// The news pages: what each lists, in which order, the paging rule at its
// boundaries, the "new" mark, forum style taking over, and failing builds.
#include <QLineEdit>

#include <algorithm>
#include <filesystem>

#include "client/pages/page_state.h"
#include "common/qt/gbk_qt.h"
#include "tests/client/pages_fixture.h"

namespace {

class NewsPages : public PagesDb {};

TEST_F(NewsPages, OverviewListsNewestItemsPerColumnAndMarksExactlyThoseSeen) {
  settings.clshomenum = 3;
  const int a = AddCategory("甲类", 1);
  const int b = AddCategory("乙类", 2);
  AddKeyword("alpha", a);
  AddKeyword("beta", b);
  AddNumbered("alpha", "新闻", "n", 5);
  AddNumbered("alpha", "论坛", "w", 2);
  AddNumbered("beta", "新闻", "m", 1);
  AddNumbered("alpha", "微博", "x", 1);  // never on news pages

  const PageResult r = BuildOverviewPage(*db, state, settings);
  ASSERT_TRUE(r.written) << r.error;
  EXPECT_TRUE(r.hidePaging);
  EXPECT_TRUE(r.showSearchSwitch);
  const std::string page = Page("news.htm");
  EXPECT_EQ(Numbers(page, "n"), Range(1, 3));
  EXPECT_EQ(Numbers(page, "w"), Range(1, 2));
  EXPECT_EQ(Numbers(page, "m"), Range(1, 1));
  EXPECT_TRUE(Numbers(page, "x").empty());
  // Category order by iord, the count of every non-microblog item.
  EXPECT_LT(page.find("<H3>甲类--新闻</H3>"), page.find("<H3>乙类--新闻</H3>"));
  EXPECT_NE(page.find("href=\"CLASS:甲类\""), std::string::npos);
  EXPECT_NE(page.find("我的新闻当前信息数：<em>8</em> 条"), std::string::npos);
  EXPECT_NE(page.find("charset=gb18030"), std::string::npos);
  EXPECT_EQ(Occurrences(page, "src=new2.gif"), 6);

  // zt is 1 for exactly the drawn items.
  Recordset rs = db->Open("select title,zt from newstab order by id");
  for (; !rs.Eof(); rs.Next()) {
    const std::string title = rs["title"].AsString();
    const bool drawn = title != "n04" && title != "n05" && title != "x01";
    EXPECT_EQ(rs["zt"].AsInt(), drawn ? 1 : 0) << title;
  }
  // Drawn again: nothing is new any more.
  ASSERT_TRUE(BuildOverviewPage(*db, state, settings).written);
  EXPECT_EQ(Occurrences(Page("news.htm"), "new2.gif"), 0);
}

TEST_F(NewsPages, WrittenInGbk) {
  AddKeyword("alpha", AddCategory("甲类"));
  ASSERT_TRUE(BuildOverviewPage(*db, state, settings).written);
  const std::string raw = RawFile("news.htm");
  EXPECT_NE(raw.find("我的新闻当前信息数："_gbk), std::string::npos);
  EXPECT_FALSE(IsValidUtf8(raw));
}

// Letters with marks, „ “ and « », emoji and names of CJK extension B: GBK has none of
// them; they are stored, read back, drawn on the page and shown in a widget unchanged.
TEST_F(NewsPages, TextBeyondGbkIsStoredDrawnAndShownWhole) {
  const char* const titles[] = {"Maßnahmen „Straße“", "微博😀表情", "𠀀𠀁姓名", "«Grüße» ‚Köln‘"};
  AddKeyword("Grüße", AddCategory("Europa"));
  for (const char* title : titles) AddItem({.keyword = "Grüße", .title = title});
  QLineEdit edit;
  for (Recordset rs = db->Open("select keyword,title from newstab order by id"); !rs.Eof(); rs.Next()) {
    const std::string stored = rs["title"].AsString();
    EXPECT_EQ(GbkToUtf8(rs["keyword"].AsString()), "Grüße");
    EXPECT_EQ(stored.find('?'), std::string::npos) << GbkToUtf8(stored);
    edit.setText(FromGbk(stored));
    EXPECT_EQ(ToGbk(edit.text()), stored);
    EXPECT_NE(std::find(std::begin(titles), std::end(titles), edit.text().toStdString()), std::end(titles))
        << edit.text().toStdString();
  }
  ASSERT_TRUE(BuildOverviewPage(*db, state, settings).written);
  const std::string page = Page("news.htm");
  for (const char* title : titles) EXPECT_NE(page.find(title), std::string::npos) << title;
}

// Mixed category page, clsnum 10, 25 news items: pages 1 to 3 and beyond.
TEST_F(NewsPages, MixedCategoryPagesByTheRemainder) {
  settings.clsnum = 10;
  settings.classByKey = false;
  const int c = AddCategory("甲类");
  AddKeyword("alpha", c);
  AddNumbered("alpha", "新闻", "n", 25);
  struct Case {
    int page;
    std::vector<int> shown;
  };
  for (const Case& k : {Case{1, Range(1, 10)}, Case{2, Range(11, 20)}, Case{3, Range(21, 25)}, Case{4, {}}}) {
    state.page = k.page;
    const PageResult r = BuildCategoryPage(*db, state, settings, "甲类"_gbk);
    ASSERT_TRUE(r.written) << r.error;
    EXPECT_EQ(Numbers(Page("news.htm"), "n"), k.shown) << "page " << k.page;
    EXPECT_EQ(r.pageCount, 3);
    EXPECT_EQ(state.pageCount, 3);
    EXPECT_TRUE(r.setLabel);
    EXPECT_EQ(GbkToUtf8(r.label), "第" + std::to_string(k.page) + "/3页");
    EXPECT_FALSE(r.hidePaging);
  }
  EXPECT_NE(Page("news.htm").find("href=\"LAST:1\""), std::string::npos);
}

// Items collected in the same minute share their time: every page still shows
// each of them exactly once.
TEST_F(NewsPages, ItemsOfTheSameTimePageWithoutRepeats) {
  settings.clsnum = 10;
  settings.classByKey = false;
  AddKeyword("alpha", AddCategory("甲类"));
  for (int i = 1; i <= 25; ++i) {
    ItemSpec it;
    it.keyword = "alpha";
    it.title = std::string("n") + (i < 10 ? "0" : "") + std::to_string(i);
    it.hoursAgo = 2;
    AddItem(it);
  }
  std::vector<int> seen;
  for (int page = 1; page <= 3; ++page) {
    state.page = page;
    ASSERT_TRUE(BuildCategoryPage(*db, state, settings, "甲类"_gbk).written);
    const std::vector<int> shown = Numbers(Page("news.htm"), "n");
    EXPECT_EQ(shown.size(), page < 3 ? 10u : 5u);
    seen.insert(seen.end(), shown.begin(), shown.end());
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, Range(1, 25));
}

TEST_F(NewsPages, MixedCategoryWithoutItemsHasOnePage) {
  settings.classByKey = false;
  AddKeyword("alpha", AddCategory("甲类"));
  state.page = 2;
  const PageResult r = BuildCategoryPage(*db, state, settings, "甲类"_gbk);
  ASSERT_TRUE(r.written);
  EXPECT_EQ(r.pageCount, 1);
  EXPECT_EQ(Occurrences(Page("news.htm"), "<LI>"), 0);
}

TEST_F(NewsPages, GroupedCategoryHasOneBlockPerEnabledKeywordNewestFirst) {
  const int c = AddCategory("甲类");
  AddKeyword("alpha", c);
  AddKeyword("beta", c);
  AddKeyword("gamma", c, false);
  AddNumbered("gamma", "新闻", "g", 1);
  const PageResult r = BuildCategoryPage(*db, state, settings, "甲类"_gbk);
  ASSERT_TRUE(r.written);
  EXPECT_TRUE(r.hidePaging);
  const std::string page = Page("news.htm");
  EXPECT_LT(page.find("href=\"KEYWORD:beta\""), page.find("href=\"KEYWORD:alpha\""));
  EXPECT_EQ(page.find("gamma--"), std::string::npos);
  EXPECT_EQ(page.find("FIRST:1"), std::string::npos);
}

TEST_F(NewsPages, GroupedCategoryShowsKeywordsWithItemsFirstAndNamesTheEmptyOnesInOneLine) {
  const int c = AddCategory("甲类");
  for (const char* k : {"old", "none1", "fresh", "none2", "web"}) AddKeyword(k, c);
  const struct {
    const char* keyword;
    const char* type;
    double hoursAgo;
  } items[] = {{"old", "新闻", 30}, {"fresh", "新闻", 1}, {"web", "论坛", 5}};
  for (const auto& i : items) {
    ItemSpec it;
    it.keyword = i.keyword;
    it.type = i.type;
    it.title = std::string("t-") + i.keyword;
    it.hoursAgo = i.hoursAgo;
    AddItem(it);
  }
  ASSERT_TRUE(BuildCategoryPage(*db, state, settings, "甲类"_gbk).written);
  const std::string page = Page("news.htm");
  const auto at = [&](const std::string& text) { return page.find(text); };
  ASSERT_NE(at("fresh--新闻"), std::string::npos);
  EXPECT_LT(at("fresh--新闻"), at("web--新闻"));
  EXPECT_LT(at("web--新闻"), at("old--新闻"));
  EXPECT_EQ(at("none1--"), std::string::npos);
  EXPECT_EQ(at("none2--"), std::string::npos);
  EXPECT_NE(at("2 个关键词暂无信息：<a href=\"KEYWORD:none2\" target=_blank>none2</a>、"
               "<a href=\"KEYWORD:none1\" target=_blank>none1</a></DIV>"),
            std::string::npos);
}

// Keyword page, clsnum 10, 25 items in each column: the news column takes the
// remainder on page 3, the web column a full page that repeats items of page 2.
TEST_F(NewsPages, KeywordPageColumnsOnTheLastPage) {
  settings.clsnum = 10;
  AddKeyword("alpha", AddCategory("甲类"));
  AddNumbered("alpha", "新闻", "n", 25);
  AddNumbered("alpha", "博客", "w", 25);
  state.page = 3;
  const PageResult r = BuildKeywordPage(*db, state, settings, "alpha");
  ASSERT_TRUE(r.written) << r.error;
  const std::string page = Page("news.htm");
  EXPECT_EQ(Numbers(page, "n"), Range(21, 25));
  EXPECT_EQ(Numbers(page, "w"), Range(16, 25));
  EXPECT_EQ(r.pageCount, 3);
  EXPECT_NE(page.find("href=\"FIRST:1\""), std::string::npos);
  // The keyword page puts the tooltip into the opening line.
  EXPECT_NE(page.find("\" title=\"n21http://example.com/n21\" \ntarget=_blank>n21"), std::string::npos);
}

TEST_F(NewsPages, NewItemsOnlyFilterLeavesOutThePaginationLine) {
  AddKeyword("alpha", AddCategory("甲类"));
  AddNumbered("alpha", "新闻", "n", 3);
  state.filter = " and zt=0 ";
  ASSERT_TRUE(BuildKeywordPage(*db, state, settings, "alpha").written);
  EXPECT_EQ(Page("news.htm").find("FIRST:1"), std::string::npos);
  EXPECT_EQ(Numbers(Page("news.htm"), "n"), Range(1, 3));
  // Seen now: the same search finds none of them again.
  ASSERT_TRUE(BuildKeywordPage(*db, state, settings, "alpha").written);
  EXPECT_TRUE(Numbers(Page("news.htm"), "n").empty());
}

TEST_F(NewsPages, ForumStyleReplacesTheNewsPages) {
  settings.forumStyle = true;
  AddKeyword("alpha", AddCategory("甲类"));
  AddNumbered("alpha", "新闻", "n", 2);
  for (int which = 0; which < 3; ++which) {
    const PageResult r = which == 0   ? BuildOverviewPage(*db, state, settings)
                         : which == 1 ? BuildCategoryPage(*db, state, settings, "甲类"_gbk)
                                      : BuildKeywordPage(*db, state, settings, "alpha");
    ASSERT_TRUE(r.written) << which;
    EXPECT_TRUE(r.file.ends_with("/image/ansxx.htm")) << r.file;
    EXPECT_EQ(state.kind, which);
    EXPECT_FALSE(r.hidePaging);
  }
  EXPECT_FALSE(Exists("news.htm"));
}

// While there is no keyword, the overviews (news in either style, and microblogs)
// show how to begin, with links to the windows where categories, keywords, sources
// and subscriptions are made.
TEST_F(NewsPages, OverviewGuidesTheFirstStartUntilAKeywordExists) {
  const int cls = AddCategory("甲类");
  const struct {
    const char* what;
    bool forum;
    PageResult (*build)(Connection&, PageState&, const PageSettings&);
  } overviews[] = {{"news", false, BuildOverviewPage},
                   {"forum style", true, BuildOverviewPage},
                   {"microblogs", false, BuildWeiboOverviewPage}};
  for (const auto& o : overviews) {
    settings.forumStyle = o.forum;
    const PageResult r = o.build(*db, state, settings);
    ASSERT_TRUE(r.written) << o.what;
    const std::string page = GbkToUtf8(r.html);
    for (const char* link : {"WINDOW:categories", "WINDOW:keywords", "WINDOW:sources", "WINDOW:subscriptions"})
      EXPECT_NE(page.find(std::string("href=\"") + link + "\" target=_blank"), std::string::npos) << link << o.what;
    EXPECT_NE(page.find("开始使用"), std::string::npos) << o.what;
  }
  AddKeyword("alpha", cls, false);  // a keyword, even a disabled one, ends the guide
  for (const auto& o : overviews) {
    settings.forumStyle = o.forum;
    EXPECT_EQ(GbkToUtf8(o.build(*db, state, settings).html).find("WINDOW:"), std::string::npos) << o.what;
  }
}

TEST_F(NewsPages, FailingQueriesAbandonCategoryPagesButNotTheOverview) {
  settings.classByKey = false;
  AddKeyword("alpha", AddCategory("甲类"));
  AddNumbered("alpha", "新闻", "n", 2);
  state.filter = " and nosuchcolumn=1 ";
  const PageResult category = BuildCategoryPage(*db, state, settings, "甲类"_gbk);
  EXPECT_FALSE(category.written);
  EXPECT_FALSE(category.error.empty());
  EXPECT_FALSE(Exists("news.htm"));
  EXPECT_FALSE(BuildKeywordPage(*db, state, settings, "alpha").written);

  const PageResult overview = BuildOverviewPage(*db, state, settings);
  EXPECT_TRUE(overview.written);
  EXPECT_NE(Page("news.htm").find("</HTML>"), std::string::npos);
  // Nothing was drawn, so nothing was marked seen.
  EXPECT_EQ(Number("select count(1) from newstab where zt=1"), 0);
}

// The web column's list fails after the news column was read: no file, and none of
// the news items read counts as seen.
TEST_F(NewsPages, AnAbandonedBuildMarksNothingSeen) {
  AddKeyword("alpha", AddCategory("甲类"));
  AddNumbered("alpha", "新闻", "n", 3);
  AddNumbered("alpha", "论坛", "w", 3);
  db->SetStatementObserver([](std::string_view sql) {
    if (sql.rfind("select top", 0) == 0 && sql.find("newstype<>'新闻'"_gbk) != std::string_view::npos) {
      throw StoreError("web column unavailable");
    }
  });
  const PageResult keyword = BuildKeywordPage(*db, state, settings, "alpha");
  EXPECT_FALSE(keyword.written);
  EXPECT_FALSE(Exists("news.htm"));
  EXPECT_EQ(Number("select count(1) from newstab where zt=1"), 0);
  // On the overview the failing block ends the list; the page is still written.
  const PageResult overview = BuildOverviewPage(*db, state, settings);
  EXPECT_TRUE(overview.written);
  EXPECT_TRUE(Numbers(Page("news.htm"), "n").empty());
  db->SetStatementObserver(nullptr);
  EXPECT_EQ(Number("select count(1) from newstab where zt=1"), 0);
}

// The items of a page count as seen only once the page is written.
TEST_F(NewsPages, APageThatCannotBeWrittenMarksNothingSeen) {
  AddKeyword("alpha", AddCategory("甲类"));
  AddNumbered("alpha", "新闻", "n", 3);
  std::filesystem::create_directories(folder.Path() + "image/news.htm/blocked");
  const PageResult keyword = BuildKeywordPage(*db, state, settings, "alpha");
  EXPECT_FALSE(keyword.written);
  EXPECT_FALSE(keyword.error.empty());
  EXPECT_EQ(Number("select count(1) from newstab where zt=1"), 0);
  std::filesystem::remove_all(folder.Path() + "image/news.htm");
  ASSERT_TRUE(BuildKeywordPage(*db, state, settings, "alpha").written);
  EXPECT_EQ(Number("select count(1) from newstab where zt=1"), 3);
}

TEST_F(NewsPages, TitleCutUnderTheNewsColumnSourceWidth) {
  AddKeyword("alpha", AddCategory("甲类"));
  ItemSpec it;
  it.keyword = "alpha";
  it.title = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";
  it.source = "新华网站";  // 8 bytes: the first 6 are shown, then "…"
  AddItem(it);
  ASSERT_TRUE(BuildOverviewPage(*db, state, settings).written);
  const std::string page = Page("news.htm");
  EXPECT_NE(page.find(">一二三四五六七八九十一二三四五六七八九十一二…&nbsp;&nbsp; 新华网…&nbsp;&nbsp;05-10 11:00</A></LI>"),
            std::string::npos);
}

}  // namespace
