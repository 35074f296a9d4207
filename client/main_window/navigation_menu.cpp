/*
 * Works out, from the page state and a few settings copied into PaneMenuInput, which items of the
 * pane's context menu are visible and enabled, without touching any widget. PreparePaneMenu
 * applies its numbered rules in order, and a later rule overrides an earlier one for the same
 * item; for example, rule 8 turns off paging items that rule 6 enabled. Items no rule set read
 * back through PaneMenu::operator[] as visible and enabled.
 */
#include "client/main_window/navigation_menu.h"

#include <cctype>

#include "common/core/gbk.h"

namespace {
// Compares case-insensitively one byte at a time. Each byte is cast to unsigned char before
// tolower, which is undefined for negative char values.
bool StartsNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}
}  // namespace

MenuItemState PaneMenu::operator[](const std::string& name) const {
  auto it = items.find(name);
  return it == items.end() ? MenuItemState{} : it->second;
}

std::string HoveredLink(const std::string& statusText) {
  return StartsNoCase(statusText, "http:") || StartsNoCase(statusText, "https:") ? statusText : std::string();
}

PaneMenu PreparePaneMenu(const PaneMenuInput& in) {
  // in.state must point to a PageState; it is dereferenced without a check.
  const PageState& s = *in.state;
  PaneMenu menu;
  auto& m = menu.items;
  auto show = [&](const char* n, bool v) { m[n].visible = v; };
  auto enable = [&](const char* n, bool e) { m[n].enabled = e; };
  // Both ranges depend on the declared order of PageKind.
  const bool newsKinds = s.kind >= PageKind::kOverview && s.kind <= PageKind::kKeyword;
  const bool subscription = s.kind >= PageKind::kAllSubscriptions && s.kind <= PageKind::kSubscribedPage;

  // 1, 2: the link items
  for (const char* n : {"N91", "N92", "N103", "N102", "N115"}) show(n, false);
  menu.contextLink = in.hoveredLink;
  if (!menu.contextLink.empty()) {
    show("N103", true);
    show("N102", true);
    show("N115", in.browserSet);
  }
  // 3: grouping on a category page
  if (s.kind == PageKind::kCategory) {
    show("N91", true);
    show("N92", true);
    enable("N91", in.classByKey);
    enable("N92", !in.classByKey);
  }
  // 4, 5: back and forward
  for (const char* n : {"N70", "N71", "N87", "N88"}) enable(n, true);
  enable("N85", false);
  enable("N86", false);
  // Forward is enabled only while stepping through history short of the newest entry. Back is
  // disabled at the first entry, or when not stepping and there is exactly one entry; for example,
  // index -1 with size 1 disables both.
  if (in.historyIndex == -1 || in.historyIndex == in.historySize - 1) enable("N88", false);
  if ((in.historyIndex == -1 && in.historySize == 1) || in.historyIndex == 0) enable("N87", false);
  // 6: the paging items on paged pages
  const bool paged = s.kind == PageKind::kKeyword || (s.kind == PageKind::kCategory && !in.classByKey) ||
                     (in.forumStyle && newsKinds && !s.weibo) || subscription;
  // Exactly one of the show and hide paging items is enabled, chosen by whether the panel is
  // visible now.
  if (paged) enable(in.pagingVisible ? "N86" : "N85", true);
  // 7: the switch to the mode already shown
  if (newsKinds) enable(s.weibo ? "N70" : "N71", false);
  // 8: no paging for new-item searches, history entries and snapshots
  if (s.filter.find("zt=0") != std::string::npos) {
    enable("N85", false);
    enable("N86", false);
  }
  // Showing the paging panel stays off while stepping through history or while the pane shows a
  // history file.
  if (in.historyIndex >= 0 || in.paneAddress.find("/image/history") != std::string::npos) enable("N85", false);
  // 9: alert items
  const bool alertsOn = in.alerts == "打开"_gbk;
  // An alerts value other than the two named ones leaves N75 and N76 at their defaults.
  if (alertsOn || in.alerts == "关闭"_gbk) {
    enable("N75", alertsOn);
    enable("N76", !alertsOn);
  }
  const bool popup = in.alertStyle == "自动弹窗"_gbk;
  enable("N77", !popup);
  enable("N78", popup);
  // 10: style and mode switches
  if (s.weibo || subscription) {
    show("N100", false);
    show("N101", false);
  } else {
    show("N100", true);
    show("N101", true);
    enable("N100", !in.forumStyle);
    enable("N101", in.forumStyle);
  }
  if (subscription) {
    show("N70", false);
    show("N71", false);
  } else if (newsKinds) {
    show("N70", true);
    show("N71", true);
  }
  return menu;
}
