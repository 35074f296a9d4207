#pragma once
// The page state of the main window and the settings the page builders read,
// as plain values, and the builders that turn them into the generated pages of
// the image folder. The builders run without any window: the main window hands
// them its state, then does what the returned PageResult says (load the file,
// set the paging label, hide the paging panel, take the snapshot).
//
// All text is GBK.
#include <string>

class Connection;

// What the result pane shows.
namespace PageKind {
constexpr int kOverview = 0;            // all categories
constexpr int kCategory = 1;            // one category
constexpr int kKeyword = 2;             // one keyword
constexpr int kOther = 4;               // a snapshot or a web page, not built here
constexpr int kAllSubscriptions = 10;   // every subscription
constexpr int kSubscriptionColumn = 11; // one subscription column
constexpr int kSubscribedPage = 12;     // one subscribed page
}  // namespace PageKind

struct PageState {
  int kind = PageKind::kOverview;
  // Category, keyword, column or page name of kinds 1, 2, 11, 12; empty on the overview.
  std::string name;
  // Microblog pages instead of news pages (kinds 0 to 2 only).
  bool weibo = false;
  // 1-based; kept by a rebuild, reset by most navigation.
  int page = 1;
  // Computed by the last paged page; at least 1.
  int pageCount = 1;
  // Search filter: empty or SQL conditions each beginning with " and ".
  std::string filter;
  // What the forum-style page lists: "新闻", "网页" or "新闻网页" (GBK).
  std::string forumContent;
  // The search panel's kind box: "所有新闻", "所有微博", "所有订阅" or empty (none chosen).
  std::string kindBox;

  PageState();
};

// Settings the builders read; the main window fills it from its client settings.
struct PageSettings {
  int clshomenum = 10;      // items per column on overview pages
  int clsnum = 200;         // page size of paged pages
  int days = 15;            // pages show the items of the last `days` days
  bool classByKey = true;   // bClassbyKey: category pages grouped by keyword
  bool forumStyle = false;  // bbbsStyle: forum-style list instead of portal pages
  bool news = true;
  bool blog = true;
  bool bbs = true;
  bool tieba = true;
  bool weibo = true;
  bool weixin = true;       // bweixing
  bool showStock = true;    // stock buttons, and the stock ticker in the banner
  bool useProxy = false;    // bprox: no banner row while a proxy is used
  std::string productName;  // page titles (news.ini softname)
  int viewWidth = 1120;     // width of the result pane in pixels (count line offset)
};

// What a builder did and what the window must do now.
struct PageResult {
  // False: the build was abandoned; nothing was written and the pane keeps what it showed.
  // `error` then holds the text for the application's log.
  bool written = false;
  std::string error;
  std::string file;     // full path of the page written
  std::string address;  // what to load in the pane: file + "?" + the current date-time
  std::string html;     // the page text (GBK), for TakeSnapshot
  int pageCount = 1;    // also stored in the state
  // Set the paging panel's label Label10 to `label` ("第p/n页").
  bool setLabel = false;
  std::string label;
  // Hide the floating paging panel `navigate`.
  bool hidePaging = false;
  // Show the search-switch panel Panel8 (and Panel7 when chk1 is ticked).
  bool showSearchSwitch = false;
  // Hourglass cursor while it ran (forum-style and subscription pages).
  bool busyCursor = false;
};

// SQL in-lists of item kinds: '新闻','论坛','贴吧','博客','微信' by the settings
// (EnabledTypes), and the same with '微博' before '博客' (EnabledTypesWithWeibo).
std::string EnabledTypes(const PageSettings& settings);
std::string EnabledTypesWithWeibo(const PageSettings& settings);

// News pages (news.htm). With forum style on they hand over to BuildForumStylePage.
PageResult BuildOverviewPage(Connection& db, PageState& state, const PageSettings& settings);
PageResult BuildCategoryPage(Connection& db, PageState& state, const PageSettings& settings,
                             const std::string& category);
PageResult BuildKeywordPage(Connection& db, PageState& state, const PageSettings& settings,
                            const std::string& keyword);
// Microblog pages (weibo.htm).
PageResult BuildWeiboOverviewPage(Connection& db, PageState& state, const PageSettings& settings);
PageResult BuildWeiboCategoryPage(Connection& db, PageState& state, const PageSettings& settings,
                                  const std::string& category);
PageResult BuildWeiboKeywordPage(Connection& db, PageState& state, const PageSettings& settings,
                                 const std::string& keyword);
// Forum-style list of kinds 0 to 2 (ansxx.htm) and subscription pages of kinds 10 to 12
// (order.htm); both use the state's kind and name as they are.
PageResult BuildForumStylePage(Connection& db, PageState& state, const PageSettings& settings);
PageResult BuildSubscriptionPage(Connection& db, PageState& state, const PageSettings& settings);
