// Pseudo-link words, the hovered link and the pane menu's rules.
#include <gtest/gtest.h>

#include "client/main_window/navigation_menu.h"
#include "client/webview/pseudo_link.h"
#include "common/core/gbk.h"

namespace {
// Mixed-case prefixes map to the same kind, and plain web addresses of either scheme give None, so
// only the word before the colon picks the kind.
TEST(PseudoLink, WordsAreRecognisedIgnoringCase) {
  const std::pair<const char*, PseudoLinkKind> cases[] = {
      {"CLASS:x", PseudoLinkKind::Class},   {"keyword:x", PseudoLinkKind::Keyword}, {"bbs:all", PseudoLinkKind::BbsAll},
      {"BBS:New", PseudoLinkKind::BbsNew},  {"BBS:WEB", PseudoLinkKind::BbsWeb},    {"FIRST:1", PseudoLinkKind::First},
      {"prior:1", PseudoLinkKind::Prior},   {"NEXT:1", PseudoLinkKind::Next},       {"Last:1", PseudoLinkKind::Last},
      {"WINDOW:keywords", PseudoLinkKind::Window}, {"http://a/b", PseudoLinkKind::None},
      {"https://a", PseudoLinkKind::None},
  };
  for (auto [address, kind] : cases) EXPECT_EQ(ParsePseudoLink(address).kind, kind) << address;
  // The text after the colon comes back in name byte for byte, so a GBK name survives parsing.
  EXPECT_EQ(ParsePseudoLink("Keyword:"_gbk + "新闻"_gbk).name, "新闻"_gbk);
}

TEST(HoveredLink, TakesHttpAndHttpsAddressesOnly) {
  EXPECT_EQ(HoveredLink("http://a"), "http://a");
  EXPECT_EQ(HoveredLink("https://a"), "https://a");
  EXPECT_EQ(HoveredLink("KEYWORD:x"), "");
  EXPECT_EQ(HoveredLink("file:///x"), "");
}

// The same input and page state are reused across three calls, so each later block keeps the
// earlier settings, such as alerts and classByKey, unless it changes them.
TEST(PaneMenu, PreparedByTheRules) {
  PageState state;
  state.kind = PageKind::kCategory;
  PaneMenuInput in;
  in.state = &state;
  in.classByKey = true;
  // An index of -1 with one entry stands at the newest entry, so both history items are disabled;
  // index 2 of 5 below enables both.
  in.historyIndex = -1;
  in.historySize = 1;
  in.alerts = "打开"_gbk;
  in.alertStyle = "自动弹窗"_gbk;
  PaneMenu m = PreparePaneMenu(in);
  EXPECT_FALSE(m["N102"].visible);  // no link under the mouse
  EXPECT_TRUE(m["N91"].visible && m["N91"].enabled);
  EXPECT_FALSE(m["N92"].enabled);
  EXPECT_FALSE(m["N87"].enabled);   // one entry, at the newest
  EXPECT_FALSE(m["N88"].enabled);
  EXPECT_FALSE(m["N85"].enabled);   // grouped category page is not paged
  EXPECT_FALSE(m["N71"].enabled);   // news mode already shown
  EXPECT_TRUE(m["N75"].enabled);
  EXPECT_FALSE(m["N76"].enabled);
  EXPECT_FALSE(m["N77"].enabled);

  in.hoveredLink = "https://secure.example/";
  state.kind = PageKind::kKeyword;
  state.filter = " and zt=0 ";
  in.historyIndex = 2;
  in.historySize = 5;
  m = PreparePaneMenu(in);
  EXPECT_TRUE(m["N102"].visible);
  EXPECT_FALSE(m["N115"].visible);  // no browser program set
  EXPECT_EQ(m.contextLink, "https://secure.example/");
  EXPECT_FALSE(m["N85"].enabled);   // new-item search
  EXPECT_TRUE(m["N87"].enabled && m["N88"].enabled);

  // Clearing the filter on the all-subscriptions page hides N70 and N100 and enables N85.
  state.kind = PageKind::kAllSubscriptions;
  state.filter.clear();
  in.historyIndex = -1;
  m = PreparePaneMenu(in);
  EXPECT_FALSE(m["N70"].visible);
  EXPECT_FALSE(m["N100"].visible);
  EXPECT_TRUE(m["N85"].enabled);
}
}  // namespace
