#pragma once
// What the main window's commands, tree double clicks and pseudo-links do to
// the page state, the paging panel and the back/forward list. Plain code: the
// window is reached only through NavigationHost, so tests drive it without one.
// Text is GBK.
#include <deque>
#include <string>

#include "client/pages/page_state.h"

struct ClientSettings;

enum class PageBuilder { Overview, WeiboOverview, Category, WeiboCategory, Keyword, WeiboKeyword, Subscription };

class NavigationHost {
 public:
  virtual ~NavigationHost() = default;
  // Runs the builder on the current state and shows its page (label, paging
  // panel, snapshot as the builder's result says).
  virtual void Build(PageBuilder builder, const std::string& name) = 0;
  // Kind 4 and unknown kinds: the pane reloads what it shows.
  virtual void ReloadPane() = 0;
  // Sends the pane to a stored address (history).
  virtual void ShowAddress(const std::string& address) = 0;
  virtual void SetPagingLabel(const std::string& text) = 0;
  virtual void SetPagingVisible(bool visible) = 0;
  virtual void SelectTab(int index) = 0;  // 0 keywords, 1 subscriptions
  virtual void KindBoxChanged() = 0;      // state.kindBox was set
  virtual void SetBusy(bool busy) = 0;    // hourglass
  virtual void ShowSearchPanelIfSwitched() = 0;
  virtual void OpenInBrowser(const std::string& address) = 0;
  virtual void OpenInDefaultBrowser(const std::string& address) = 0;
  virtual void OpenInChosenBrowser(const std::string& address) = 0;
  // A management window named by a "WINDOW:" link ("categories", "keywords",
  // "sources", "subscriptions"); other names open nothing.
  virtual void OpenManagementWindow(const std::string& name) = 0;
};

// "第" page "/" count "页"
std::string PagingLabel(int page, int count);
// "第" page "页"
std::string PageLabel(int page);

class Navigator {
 public:
  static constexpr int kHistorySize = 20;

  Navigator(PageState& state, ClientSettings& settings, NavigationHost& host);

  // Toolbar and menu commands.
  void MyNews();                       // btn2, N16
  void WeiboTopics();                  // btn7, N20
  void MySubscriptions();              // ToolButton13
  void Refresh();                      // btnTry, N27, N80: RebuildCurrentPage
  void SwitchWeibo(bool on, bool fromPaneMenu);   // N70/N71 (pane), N54/N55 (tree menu)
  void SetGrouping(bool byKeyword);    // N92 (true) / N91 (false)
  void SetForumStyle(bool on);         // N100 / N101
  void ShowPaging();                   // N85
  void HidePaging();                   // N86, Label9
  void FirstPage();                    // SpeedButton2, "FIRST"
  void PriorPage();                    // SpeedButton3, "PRIOR"
  void NextPage();                     // SpeedButton4, "NEXT"
  void LastPage();                     // SpeedButton6, "LAST"
  void Back();                         // N87
  void Forward();                      // N88

  // Trees and tabs.
  void OpenCategory(const std::string& name);       // double click on a category node
  void OpenKeyword(const std::string& name);        // double click on a keyword node
  void OpenSubscription(const std::string& name, bool column);  // column node 11, page node 12
  void TabShown(int index);                         // 0 keywords, 1 subscriptions

  // The search panel: "搜搜" with a composed filter (the kind box chooses the
  // page first), "取消" clearing it. Both rebuild the page of the page kind.
  void Search(const std::string& filter);
  void CancelSearch();

  // A new-window request of the pane: pseudo-link rules, else OpenLink. Pseudo-links
  // count only on the client's own pages (`fromOwnPage`); a page from elsewhere
  // shown in the pane cannot drive the window with them.
  void NewWindowRequested(const std::string& address, bool fromOwnPage = true);
  // An ordinary link by the setting pageopenstyle.
  void OpenLink(const std::string& address);

  // History.
  void AddToHistory(const std::string& address);
  void ResetHistoryIndex() { historyIndex_ = -1; }
  const std::deque<std::string>& History() const { return history_; }
  int HistoryIndex() const { return historyIndex_; }
  // A snapshot file shown from the history tree: kind 4, index -1, added to the list.
  void ShowSnapshot(const std::string& addressWithTime);

 private:
  void RebuildThenLabel();
  void BuildByKind();
  PageState& state_;
  ClientSettings& settings_;
  NavigationHost& host_;
  std::deque<std::string> history_;
  int historyIndex_ = -1;
};
