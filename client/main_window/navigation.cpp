/*
 * Turns the window's commands into changes of a shared PageState, then asks NavigationHost to
 * rebuild or show the pane. Most commands reset the page to 1 and clear the search filter, then
 * pick a PageBuilder from the page kind and the weibo flag. Refresh is the one place that maps a
 * kind back to a builder, so later rebuilds repeat the last page. Hourglass marks the host busy
 * for the scope of the longer commands. A back/forward list of at most 20 addresses is kept, and
 * historyIndex_ -1 means the pane is not stepping through it.
 */
#include "client/main_window/navigation.h"

#include "client/app/client_settings.h"
#include "client/webview/pseudo_link.h"
#include "common/core/gbk.h"

namespace {
// Shows the busy cursor for the life of a command.
class Hourglass {
 public:
  // SetBusy(false) runs in the destructor, so the busy state is also cleared when Build throws.
  explicit Hourglass(NavigationHost& host) : host_(host) { host_.SetBusy(true); }
  ~Hourglass() { host_.SetBusy(false); }

 private:
  NavigationHost& host_;
};
}  // namespace

// For example, page 2 of 5 gives 第2/5页 in GBK.
std::string PagingLabel(int page, int count) {
  return "第"_gbk + std::to_string(page) + "/" + std::to_string(count) + "页"_gbk;
}

std::string PageLabel(int page) { return "第"_gbk + std::to_string(page) + "页"_gbk; }

Navigator::Navigator(PageState& state, ClientSettings& settings, NavigationHost& host)
    : state_(state), settings_(settings), host_(host) {}

// The page is built first; only then is kindBox set and announced.
void Navigator::MyNews() {
  Hourglass busy(host_);
  state_.page = 1;
  state_.weibo = false;
  state_.filter.clear();
  host_.SelectTab(0);
  host_.Build(PageBuilder::Overview, "");
  state_.kindBox = "所有新闻"_gbk;
  host_.KindBoxChanged();
  host_.ShowSearchPanelIfSwitched();
}

void Navigator::WeiboTopics() {
  Hourglass busy(host_);
  state_.filter.clear();
  state_.weibo = true;
  host_.SelectTab(0);
  state_.page = 1;
  host_.Build(PageBuilder::WeiboOverview, "");
  state_.kindBox = "所有微博"_gbk;
  host_.KindBoxChanged();
}

// Unlike MyNews, this sets the kind itself before building.
void Navigator::MySubscriptions() {
  Hourglass busy(host_);
  host_.SelectTab(1);
  state_.weibo = false;
  state_.filter.clear();
  state_.kind = PageKind::kAllSubscriptions;
  state_.page = 1;
  state_.kindBox = "所有订阅"_gbk;
  host_.KindBoxChanged();
  host_.Build(PageBuilder::Subscription, "");
}

// Rebuilds from the state alone. For the three news kinds, weibo picks the microblog builder. The
// three subscription kinds share one builder called with no name, because OpenSubscription keeps
// the name in state_. Any other kind makes the host reload the pane.
void Navigator::Refresh() {
  const bool weibo = state_.weibo;
  switch (state_.kind) {
    case PageKind::kOverview:
      host_.Build(weibo ? PageBuilder::WeiboOverview : PageBuilder::Overview, "");
      break;
    case PageKind::kCategory:
      host_.Build(weibo ? PageBuilder::WeiboCategory : PageBuilder::Category, state_.name);
      break;
    case PageKind::kKeyword:
      host_.Build(weibo ? PageBuilder::WeiboKeyword : PageBuilder::Keyword, state_.name);
      break;
    case PageKind::kAllSubscriptions:
    case PageKind::kSubscriptionColumn:
    case PageKind::kSubscribedPage:
      host_.Build(PageBuilder::Subscription, "");
      break;
    default:
      host_.ReloadPane();
      break;
  }
}

void Navigator::SwitchWeibo(bool on, bool fromPaneMenu) {
  // The tree menu keeps the current page number. Only the pane menu resets to page 1 and announces
  // the new kindBox after the rebuild.
  if (fromPaneMenu) state_.page = 1;
  // Any kind ordered after kKeyword is changed to the overview before the rebuild.
  if (state_.kind > PageKind::kKeyword) state_.kind = PageKind::kOverview;
  state_.filter.clear();
  state_.weibo = on;
  Refresh();
  if (fromPaneMenu) {
    state_.kindBox = on ? "所有微博"_gbk : "所有新闻"_gbk;
    host_.KindBoxChanged();
  }
}

void Navigator::SetGrouping(bool byKeyword) {
  settings_.bClassbyKey = byKeyword;
  state_.page = 1;
  // Grouping by keyword hides the paging panel before the rebuild. The other grouping sets the
  // label to page 1 after the rebuild, replacing whatever label the build left.
  if (byKeyword) host_.SetPagingVisible(false);
  Refresh();
  if (!byKeyword) host_.SetPagingLabel("第1页"_gbk);
}

void Navigator::SetForumStyle(bool on) {
  settings_.bbbsStyle = on;
  state_.page = 1;
  Refresh();
}

void Navigator::ShowPaging() {
  host_.SetPagingLabel(PagingLabel(state_.page, state_.pageCount));
  host_.SetPagingVisible(true);
}

void Navigator::HidePaging() { host_.SetPagingVisible(false); }

// The label is written after Refresh, so a pageCount changed by the rebuild is the one shown.
void Navigator::RebuildThenLabel() {
  Refresh();
  host_.SetPagingLabel(PagingLabel(state_.page, state_.pageCount));
}

void Navigator::FirstPage() {
  state_.page = 1;
  RebuildThenLabel();
}

void Navigator::PriorPage() {
  // The page stops at 1 here and at pageCount in NextPage; the page is rebuilt even when it did
  // not move.
  if (state_.page > 1) --state_.page;
  RebuildThenLabel();
}

void Navigator::NextPage() {
  if (state_.page < state_.pageCount) ++state_.page;
  RebuildThenLabel();
}

void Navigator::LastPage() {
  state_.page = state_.pageCount;
  RebuildThenLabel();
}

void Navigator::AddToHistory(const std::string& address) {
  // Nothing is recorded while stepping through history (index not -1), so Back and Forward add no
  // entries. With 20 entries kept, the oldest is dropped before the new one is added.
  if (historyIndex_ != -1) return;
  if (history_.size() >= kHistorySize) history_.pop_front();
  history_.push_back(address);
}

void Navigator::Back() {
  state_.page = 1;
  host_.SetPagingVisible(false);
  // On first use the index starts at the newest entry, the page now shown, then steps one back.
  // For example, with 5 entries it becomes 4 and then 3, showing history_[3]. At index 0 nothing
  // is shown, but the page and paging panel are still reset.
  if (historyIndex_ == -1) historyIndex_ = static_cast<int>(history_.size()) - 1;
  if (historyIndex_ > 0) {
    --historyIndex_;
    host_.ShowAddress(history_[historyIndex_]);
  }
}

void Navigator::Forward() {
  // Moves only while stepping through history and not already at the newest entry.
  if (historyIndex_ == -1 || historyIndex_ >= static_cast<int>(history_.size()) - 1) return;
  state_.page = 1;
  host_.SetPagingVisible(false);
  ++historyIndex_;
  host_.ShowAddress(history_[historyIndex_]);
}

void Navigator::ShowSnapshot(const std::string& addressWithTime) {
  state_.kind = PageKind::kOther;
  // The index is reset before AddToHistory, which would otherwise skip the address.
  historyIndex_ = -1;
  host_.ShowAddress(addressWithTime);
  AddToHistory(addressWithTime);
  host_.SetPagingVisible(false);
}

void Navigator::OpenCategory(const std::string& name) {
  Hourglass busy(host_);
  state_.filter.clear();
  state_.page = 1;
  host_.Build(state_.weibo ? PageBuilder::WeiboCategory : PageBuilder::Category, name);
}

void Navigator::OpenKeyword(const std::string& name) {
  Hourglass busy(host_);
  state_.filter.clear();
  state_.page = 1;
  host_.SetPagingLabel("第1页"_gbk);
  host_.Build(state_.weibo ? PageBuilder::WeiboKeyword : PageBuilder::Keyword, name);
}

// The name and kind are stored in state_ because Build receives an empty name; no hourglass is
// shown here.
void Navigator::OpenSubscription(const std::string& name, bool column) {
  state_.filter.clear();
  state_.weibo = false;
  state_.page = 1;
  state_.name = name;
  state_.kind = column ? PageKind::kSubscriptionColumn : PageKind::kSubscribedPage;
  host_.Build(PageBuilder::Subscription, "");
}

void Navigator::TabShown(int index) {
  // Tab indexes other than 0 and 1 leave kindBox unchanged and send no notice.
  if (index == 0)
    state_.kindBox = state_.weibo ? "所有微博"_gbk : "所有新闻"_gbk;
  else if (index == 1)
    state_.kindBox = "所有订阅"_gbk;
  else
    return;
  host_.KindBoxChanged();
}

void Navigator::NewWindowRequested(const std::string& address, bool fromOwnPage) {
  const PseudoLink link = ParsePseudoLink(address);
  // A pseudo-link from a page that is not the client's own is dropped, while an ordinary link
  // reaches OpenLink in either case. Unlike OpenCategory and OpenKeyword, the class and keyword
  // links keep the current search filter.
  if (link.kind != PseudoLinkKind::None && !fromOwnPage) return;
  switch (link.kind) {
    case PseudoLinkKind::Class:
      state_.page = 1;
      host_.Build(state_.weibo ? PageBuilder::WeiboCategory : PageBuilder::Category, link.name);
      return;
    case PseudoLinkKind::Keyword:
      state_.page = 1;
      host_.Build(state_.weibo ? PageBuilder::WeiboKeyword : PageBuilder::Keyword, link.name);
      return;
    case PseudoLinkKind::BbsAll:
    case PseudoLinkKind::BbsNew:
    case PseudoLinkKind::BbsWeb:
      state_.page = 1;
      // The three forum links differ only in forumContent; each rebuilds the current kind with the
      // filter cleared.
      state_.forumContent = link.kind == PseudoLinkKind::BbsAll   ? "新闻网页"_gbk
                            : link.kind == PseudoLinkKind::BbsNew ? "新闻"_gbk
                                                                  : "网页"_gbk;
      state_.filter.clear();
      Refresh();
      return;
    case PseudoLinkKind::First:
      return FirstPage();
    case PseudoLinkKind::Prior:
      return PriorPage();
    case PseudoLinkKind::Next:
      return NextPage();
    case PseudoLinkKind::Last:
      return LastPage();
    case PseudoLinkKind::Window:
      return host_.OpenManagementWindow(link.name);
    case PseudoLinkKind::None:
      return OpenLink(address);
  }
}

void Navigator::OpenLink(const std::string& address) {
  // Exceptions from the in-app browser are caught and dropped. Any style other than the two named
  // ones opens the link in the system's default browser.
  if (settings_.pageopenstyle == "系统内部"_gbk) {
    try {
      host_.OpenInBrowser(address);
    } catch (const std::exception&) {
    }
  } else if (settings_.pageopenstyle == "指定浏览器"_gbk) {
    host_.OpenInChosenBrowser(address);
  } else {
    host_.OpenInDefaultBrowser(address);
  }
}

void Navigator::BuildByKind() {
  // Rebuilds only for the news and subscription kinds. For any other kind the filter changes
  // state_ without a rebuild.
  if (state_.kind == PageKind::kOverview || state_.kind == PageKind::kCategory || state_.kind == PageKind::kKeyword ||
      (state_.kind >= PageKind::kAllSubscriptions && state_.kind <= PageKind::kSubscribedPage))
    Refresh();
}

void Navigator::Search(const std::string& filter) {
  state_.page = 1;
  {
    Hourglass busy(host_);
    state_.filter = filter;
    // Either news entry of the kind box leads to the overview in the matching mode, and the
    // subscription entry to all subscriptions. Any other kindBox, including empty, keeps the
    // current kind.
    if (state_.kindBox == "所有新闻"_gbk || state_.kindBox == "所有微博"_gbk) {
      state_.kind = PageKind::kOverview;
      state_.weibo = state_.kindBox == "所有微博"_gbk;
    } else if (state_.kindBox == "所有订阅"_gbk) {
      state_.kind = PageKind::kAllSubscriptions;
      state_.weibo = false;
    }
    BuildByKind();
  }
  // The hourglass scope has ended before the label is set. A filter containing " zt=0 " then hides
  // the paging panel.
  host_.SetPagingLabel(PageLabel(state_.page));
  if (state_.filter.find(" zt=0 ") != std::string::npos) host_.SetPagingVisible(false);
}

void Navigator::CancelSearch() {
  Hourglass busy(host_);
  state_.filter.clear();
  BuildByKind();
}
