// Navigator: page state, paging panel and history as the commands, pseudo-links
// and tree double clicks move them, against a recording host.
#include <gtest/gtest.h>

#include <vector>

#include "client/app/client_settings.h"
#include "client/main_window/navigation.h"
#include "common/core/gbk.h"

namespace {
struct RecordingHost : NavigationHost {
  PageState* state = nullptr;
  int pagesOfNextBuild = 1;
  std::vector<std::pair<PageBuilder, std::string>> builds;
  std::vector<std::string> shown, opened, windows;
  std::string label, opener;
  int reloads = 0;
  bool pagingVisible = false;
  void Build(PageBuilder b, const std::string& name) override {
    builds.emplace_back(b, name);
    state->pageCount = pagesOfNextBuild;
    if (b == PageBuilder::Keyword || b == PageBuilder::WeiboKeyword) state->kind = PageKind::kKeyword, state->name = name;
    if (b == PageBuilder::Category || b == PageBuilder::WeiboCategory) state->kind = PageKind::kCategory, state->name = name;
    if (b == PageBuilder::Overview || b == PageBuilder::WeiboOverview) state->kind = PageKind::kOverview;
  }
  void ReloadPane() override { ++reloads; }
  void ShowAddress(const std::string& a) override { shown.push_back(a); }
  void SetPagingLabel(const std::string& t) override { label = t; }
  void SetPagingVisible(bool v) override { pagingVisible = v; }
  void SelectTab(int) override {}
  void KindBoxChanged() override {}
  void SetBusy(bool) override {}
  void ShowSearchPanelIfSwitched() override {}
  void OpenInBrowser(const std::string& a) override { opener = "internal", opened.push_back(a); }
  void OpenInDefaultBrowser(const std::string& a) override { opener = "default", opened.push_back(a); }
  void OpenInChosenBrowser(const std::string& a) override { opener = "chosen", opened.push_back(a); }
  void OpenManagementWindow(const std::string& name) override { windows.push_back(name); }
};

struct NavigationTest : ::testing::Test {
  PageState state;
  ClientSettings settings;
  RecordingHost host;
  Navigator nav{state, settings, host};
  NavigationTest() { host.state = &state; }
  void OnKeywordPage(int page, int count) {
    state.kind = PageKind::kKeyword;
    state.name = "k";
    state.page = page;
    state.pageCount = count;
    host.pagesOfNextBuild = count;
  }
};

TEST_F(NavigationTest, PagingCommandsStayWithinThePageCount) {
  struct Case {
    const char* what;
    int page, count;
    void (Navigator::*command)();
    int expectedPage;
    const char* label;
  };
  const Case cases[] = {
      {"next on the last page", 3, 3, &Navigator::NextPage, 3, "第3/3页"},
      {"prior on page 1", 1, 3, &Navigator::PriorPage, 1, "第1/3页"},
      {"next in the middle", 2, 3, &Navigator::NextPage, 3, "第3/3页"},
      {"last with three pages", 1, 3, &Navigator::LastPage, 3, "第3/3页"},
      {"first", 3, 3, &Navigator::FirstPage, 1, "第1/3页"},
  };
  for (const Case& c : cases) {
    OnKeywordPage(c.page, c.count);
    host.builds.clear();
    (nav.*c.command)();
    EXPECT_EQ(state.page, c.expectedPage) << c.what;
    EXPECT_EQ(host.label, Utf8ToGbk(c.label)) << c.what;
    ASSERT_EQ(host.builds.size(), 1u) << c.what;
    EXPECT_EQ(host.builds[0].first, PageBuilder::Keyword) << c.what;
  }
}

TEST_F(NavigationTest, PseudoLinksWorkInAnyLetterCase) {
  struct Case {
    std::string address;
    PageBuilder builder;
    std::string name;
  };
  const Case cases[] = {
      {"KEYWORD:"_gbk + "新闻"_gbk, PageBuilder::Keyword, "新闻"_gbk},
      {"keyword:"_gbk + "新闻"_gbk, PageBuilder::Keyword, "新闻"_gbk},
      {"Class:"_gbk + "财经"_gbk, PageBuilder::Category, "财经"_gbk},
  };
  for (const Case& c : cases) {
    host.builds.clear();
    state.page = 4;
    nav.NewWindowRequested(c.address);
    ASSERT_EQ(host.builds.size(), 1u) << c.address;
    EXPECT_EQ(host.builds[0].first, c.builder);
    EXPECT_EQ(host.builds[0].second, c.name);
    EXPECT_EQ(state.page, 1);
  }
  OnKeywordPage(1, 3);
  nav.NewWindowRequested("last:1");
  EXPECT_EQ(state.page, 3);
  EXPECT_EQ(host.label, "第3/3页"_gbk);
  nav.NewWindowRequested("Prior:1");
  EXPECT_EQ(state.page, 2);
  EXPECT_TRUE(host.opened.empty());
}

TEST_F(NavigationTest, ForumLinksSetTheContentAndClearTheFilter) {
  state.kind = PageKind::kOverview;
  state.filter = " and zt=0 ";
  state.page = 2;
  nav.NewWindowRequested("bbs:web");
  EXPECT_EQ(state.forumContent, "网页"_gbk);
  EXPECT_TRUE(state.filter.empty());
  EXPECT_EQ(state.page, 1);
  nav.NewWindowRequested("BBS:NEW");
  EXPECT_EQ(state.forumContent, "新闻"_gbk);
}

TEST_F(NavigationTest, MicroblogModeChoosesTheMicroblogBuilders) {
  state.weibo = true;
  nav.NewWindowRequested("CLASS:"_gbk + "体育"_gbk);
  nav.OpenKeyword("k");
  ASSERT_EQ(host.builds.size(), 2u);
  EXPECT_EQ(host.builds[0].first, PageBuilder::WeiboCategory);
  EXPECT_EQ(host.builds[1].first, PageBuilder::WeiboKeyword);
}

TEST_F(NavigationTest, OrdinaryLinksOpenByTheSetting) {
  const std::pair<const char*, const char*> cases[] = {
      {"系统内部", "internal"}, {"指定浏览器", "chosen"}, {"默认浏览器", "default"}, {"", "default"}};
  for (auto [style, opener] : cases) {
    settings.pageopenstyle = Utf8ToGbk(style);
    nav.NewWindowRequested("https://example.com/a");
    EXPECT_EQ(host.opener, opener) << style;
  }
}

TEST_F(NavigationTest, GuideLinksOpenTheirWindows) {
  nav.NewWindowRequested("WINDOW:keywords");
  nav.NewWindowRequested("window:sources");
  EXPECT_EQ(host.windows, (std::vector<std::string>{"keywords", "sources"}));
  EXPECT_TRUE(host.builds.empty());
  EXPECT_TRUE(host.opened.empty());
}

// A page from elsewhere shown in the pane (a common link) may carry the same words:
// they drive nothing, while its ordinary links still open.
TEST_F(NavigationTest, PseudoLinksOfForeignPagesAreIgnored) {
  OnKeywordPage(2, 3);
  for (const std::string& address : {"KEYWORD:"_gbk + "新闻"_gbk, std::string("NEXT:1"), std::string("BBS:WEB"),
                                     std::string("WINDOW:keywords")})
    nav.NewWindowRequested(address, false);
  EXPECT_TRUE(host.builds.empty());
  EXPECT_TRUE(host.windows.empty());
  EXPECT_EQ(state.page, 2);
  nav.NewWindowRequested("https://example.com/a", false);
  EXPECT_EQ(host.opened, (std::vector<std::string>{"https://example.com/a"}));
}

TEST_F(NavigationTest, HistoryKeepsTwentyAndWalksBackAndForward) {
  for (int i = 1; i <= 21; ++i) nav.AddToHistory("page" + std::to_string(i));
  ASSERT_EQ(nav.History().size(), 20u);
  EXPECT_EQ(nav.History().front(), "page2");
  nav.Back();
  EXPECT_EQ(host.shown.back(), "page20");
  nav.AddToHistory("ignored while walking");
  EXPECT_EQ(nav.History().size(), 20u);
  nav.Forward();
  EXPECT_EQ(host.shown.back(), "page21");
  nav.Forward();  // at the last position nothing happens
  EXPECT_EQ(host.shown.size(), 2u);
  for (int i = 0; i < 30; ++i) nav.Back();
  EXPECT_EQ(nav.HistoryIndex(), 0);
  EXPECT_EQ(host.shown.back(), "page2");
}

TEST_F(NavigationTest, RefreshRebuildsByPageKindAndReloadsSnapshots) {
  state.kind = PageKind::kSubscriptionColumn;
  nav.Refresh();
  EXPECT_EQ(host.builds.back().first, PageBuilder::Subscription);
  nav.ShowSnapshot("/x/image/history3.htm?2026-01-01 10:00:00");
  EXPECT_EQ(state.kind, PageKind::kOther);
  nav.Refresh();
  EXPECT_EQ(host.reloads, 1);
}

TEST_F(NavigationTest, SearchChoosesThePageByTheKindBox) {
  state.kind = PageKind::kKeyword;
  state.page = 5;
  state.kindBox = "所有微博"_gbk;
  nav.Search(" and zt=0 ");
  EXPECT_EQ(state.kind, PageKind::kOverview);
  EXPECT_TRUE(state.weibo);
  EXPECT_EQ(host.builds.back().first, PageBuilder::WeiboOverview);
  EXPECT_EQ(host.label, "第1页"_gbk);
  EXPECT_FALSE(host.pagingVisible);
  state.kindBox = "所有订阅"_gbk;
  nav.CancelSearch();
  EXPECT_TRUE(state.filter.empty());
}
}  // namespace
