#pragma once
// The result pane's context menu pMenu, prepared each time it opens, and the
// hovered link it offers. Plain code: the window applies the result to its actions.
#include <map>
#include <string>

#include "client/pages/page_state.h"

struct PaneMenuInput {
  const PageState* state = nullptr;
  std::string hoveredLink;     // already filtered by HoveredLink
  bool browserSet = false;     // the setting `explorer` names a program
  bool classByKey = false;
  bool forumStyle = false;
  bool pagingVisible = false;
  int historyIndex = -1;
  int historySize = 0;
  std::string paneAddress;     // what the pane shows (file path or address)
  std::string alerts;          // newinfo: "打开" / "关闭"
  std::string alertStyle;      // newstyle: "自动弹窗" / "播放声音"
};

struct MenuItemState {
  bool visible = true;
  bool enabled = true;
};

struct PaneMenu {
  std::string contextLink;
  std::map<std::string, MenuItemState> items;  // by objectName: N70, N85, ...
  // An item the rules did not mention is visible and enabled.
  MenuItemState operator[](const std::string& name) const;
};

PaneMenu PreparePaneMenu(const PaneMenuInput& in);

// The hovered link from the pane's status text: the text when it is an http:
// or https: address, otherwise empty.
std::string HoveredLink(const std::string& statusText);
