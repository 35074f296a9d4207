#pragma once
// The new-item watcher as plain code: what the one-second tick does, the counts of
// unread items, the rows of the pop-up list, what a row opens, and the clear
// commands. The main window calls these and shows their results. Text is GBK.
#include <string>
#include <vector>

#include "client/pages/page_state.h"
#include "common/core/datetime.h"

class Connection;

// The alert switch ("打开" / "关闭") and style ("自动弹窗" / "播放声音").
struct AlertSettings {
  std::string alertSwitch;
  std::string style;
};
bool AlertsOn(const AlertSettings& a);      // switch "打开"
bool PopupStyle(const AlertSettings& a);    // style "自动弹窗"

// The alert-state picture next to the count label.
enum class AlertIcon { kVoice /* imgvoice */, kWin /* imgWin */, kNoVoice /* imgnovoice */ };
AlertIcon AlertIconFor(const AlertSettings& a);

// Enabling of the alert menu items N46/N75 (close), N47/N76 (open), N48/N77 (to
// pop-up), N49/N78 (to sound) when the menu opens.
struct AlertMenuEnabling {
  bool closeAlerts = false;
  bool openAlerts = false;
  bool toPopup = false;
  bool toSound = false;
};
AlertMenuEnabling AlertMenuFor(const AlertSettings& a);

// The menu commands changing the switch and style (N46..N49).
void CloseAlerts(AlertSettings& a);
void OpenAlerts(AlertSettings& a);
void SwitchToPopup(AlertSettings& a);
void SwitchToSound(AlertSettings& a);

// What one tick of the one-second timer does.
struct TickActions {
  std::string clockText;  // status bar panel 1
  bool startCount = false;   // start CountNewItems on its own thread
  bool showPopup = false;    // ShowNewInfoPopup(count)
  bool playSound = false;    // PlayAlertSound
  std::string countText;     // Panel6: "您有" + count + "条新消息"
  bool countRed = false;     // red while the count is not 0, black at 0
};
TickActions OnTick(DateTime now, int count, const AlertSettings& alerts);

// Whether the tick's alert may bring the pop-up list back. Once the user has
// closed the list, it comes back only when the number of new items has grown
// beyond the lowest number seen since (reading items lowers that mark).
class PopupReturn {
 public:
  // The user closed the list while `count` items were new.
  void Closed(int count);
  // The count of every tick.
  void Seen(int count);
  // The list was shown (by the alert or on demand): no mark any more.
  void Shown() { mark_ = -1; }
  bool MayShow(int count) const { return mark_ < 0 || count > mark_; }

 private:
  int mark_ = -1;  // -1: not closed by the user since it was last shown
};

// "  2013年9月20日  星期五   14时28分5秒".
std::string ClockText(DateTime now);
// "您有" + count + "条新消息".
std::string CountLabelText(int count);

// Unread items of the enabled kinds (microblog included) and unread subscription
// items of the last `days` days. Throws StoreError.
int CountNewItems(Connection& db, const std::string& enabledTypesWithWeibo, int days);
// The on-demand count of "打开新消息窗口": unread items of every kind. Throws StoreError.
int CountAllUnread(Connection& db, int days);

// One row of the pop-up list.
struct NewInfoRow {
  std::string caption;  // subscription column or keyword
  std::string text;     // "有" + n + "条订阅新闻您未阅读" / "...条新闻网页信息您未阅读" / "...条微博您未阅读"
};
// Subscription columns, then keywords with unread news and web items, then keywords
// with unread microblog posts. Throws StoreError.
std::vector<NewInfoRow> ReadNewInfoRows(Connection& db, const std::string& enabledTypes, int days);

// What a double-clicked row opens: the state is set for the page (unread items only,
// page 1, paging panel hidden, label "第1页"), and the builder to run is returned.
enum class NewInfoPage { kKeyword, kSubscription, kWeiboKeyword };
NewInfoPage OpenNewInfoRow(const NewInfoRow& row, PageState& state);
// The label the paging panel gets when a row is opened.
std::string FirstPageLabel();

// The clear commands: N99 all, N120 collected items, N119 subscription items, N121 microblog posts.
void ClearAllNewItems(Connection& db);
void ClearCollectedNewItems(Connection& db);
void ClearSubscriptionNewItems(Connection& db);
void ClearWeiboNewItems(Connection& db);
