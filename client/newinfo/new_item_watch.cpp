#include "client/newinfo/new_item_watch.h"

#include <cmath>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/seen_state.h"

bool AlertsOn(const AlertSettings& a) { return a.alertSwitch == "打开"_gbk; }
bool PopupStyle(const AlertSettings& a) { return a.style == "自动弹窗"_gbk; }

AlertIcon AlertIconFor(const AlertSettings& a) {
  if (!AlertsOn(a)) return AlertIcon::kNoVoice;
  return PopupStyle(a) ? AlertIcon::kWin : AlertIcon::kVoice;
}

AlertMenuEnabling AlertMenuFor(const AlertSettings& a) {
  AlertMenuEnabling m;
  if (AlertsOn(a)) {
    m.closeAlerts = true;
  } else if (a.alertSwitch == "关闭"_gbk) {
    m.openAlerts = true;
  }
  m.toPopup = !PopupStyle(a);
  m.toSound = PopupStyle(a);
  return m;
}

void CloseAlerts(AlertSettings& a) { a.alertSwitch = "关闭"_gbk; }
void OpenAlerts(AlertSettings& a) { a.alertSwitch = "打开"_gbk; }
void SwitchToPopup(AlertSettings& a) {
  a.style = "自动弹窗"_gbk;
  a.alertSwitch = "打开"_gbk;
}
void SwitchToSound(AlertSettings& a) {
  a.style = "播放声音"_gbk;
  a.alertSwitch = "打开"_gbk;
}

std::string ClockText(DateTime now) {
  int y, mo, d, h, mi, s;
  now.ToParts(y, mo, d, h, mi, s);
  // Day 0 (1899-12-30) was a Saturday.
  const int weekday = static_cast<int>((static_cast<long long>(std::floor(now.days)) % 7 + 7 + 6) % 7);
  static const std::string kNames[] = {"星期天"_gbk, "星期一"_gbk, "星期二"_gbk, "星期三"_gbk,
                                       "星期四"_gbk, "星期五"_gbk, "星期六"_gbk};
  return "  " + std::to_string(y) + "年"_gbk + std::to_string(mo) + "月"_gbk + std::to_string(d) + "日"_gbk + "  " +
         kNames[weekday] + "   " + std::to_string(h) + "时"_gbk + std::to_string(mi) + "分"_gbk +
         std::to_string(s) + "秒"_gbk;
}

void PopupReturn::Closed(int count) { mark_ = count; }

void PopupReturn::Seen(int count) {
  if (mark_ >= 0 && count < mark_) mark_ = count;
}

std::string CountLabelText(int count) { return "您有"_gbk + std::to_string(count) + "条新消息"_gbk; }

TickActions OnTick(DateTime now, int count, const AlertSettings& alerts) {
  TickActions t;
  int y, mo, d, h, mi, s;
  now.ToParts(y, mo, d, h, mi, s);
  t.clockText = ClockText(now);
  t.startCount = s % 3 == 0;
  if ((s == 15 || s == 45) && count > 0) {
    if (PopupStyle(alerts)) {
      // The pop-up routine itself returns at once while alerts are closed.
      t.showPopup = alerts.alertSwitch != "关闭"_gbk;
    } else {
      t.playSound = AlertsOn(alerts);
    }
  }
  t.countText = CountLabelText(count);
  t.countRed = count != 0;
  return t;
}

namespace {
int CountOf(Connection& db, const std::string& sql) {
  Recordset rs = db.Open(sql);
  return rs.Eof() ? 0 : rs.FieldAt(0).AsInt();
}
}  // namespace

// The counts read the number of matching rows; a count(1) gives the record count
// of the plain "select id" without carrying every id over. What is new is the
// reader's own (Connection::Seen): zt=0 on the file; each statement keeps the
// window of `days` days, which a server also bounds the reader's unread rows by. A
// server counts its news from the reader's unread rows alone (SeenState::NewNewsRows).
int CountNewItems(Connection& db, const std::string& enabledTypesWithWeibo, int days) {
  const std::string D = std::to_string(days);
  SeenState& seen = db.Seen();
  const std::string newNews = seen.NewNewsRows(days, true);
  const int a = !newNews.empty()
                    ? CountOf(db, "select count(1) from " + newNews + " where newstype in (" + enabledTypesWithWeibo + ")")
                    : CountOf(db, "select count(1) from clsnewstab where " + seen.NewConditionWithin(ItemTable::News, days) +
                                      "  and newstype in (" + enabledTypesWithWeibo + ") and dtime>now-" + D);
  const int b = CountOf(db, "select count(1) from vworder where " +
                                seen.NewConditionWithin(ItemTable::Subscription, days) + "   and dtime>now-" + D);
  return a + b;
}

int CountAllUnread(Connection& db, int days) {
  const std::string D = std::to_string(days);
  SeenState& seen = db.Seen();
  const std::string newNews = seen.NewNewsRows(days, false);
  return (!newNews.empty() ? CountOf(db, "select count(1) from " + newNews)
                           : CountOf(db, "select count(1) from newstab where " +
                                             seen.NewConditionWithin(ItemTable::News, days) + " and dtime>now-" + D)) +
         CountOf(db, "select count(1) from vworder where " + seen.NewConditionWithin(ItemTable::Subscription, days) +
                         " and dtime>now-" + D);
}

std::vector<NewInfoRow> ReadNewInfoRows(Connection& db, const std::string& enabledTypes, int days) {
  const std::string D = std::to_string(days);
  SeenState& seen = db.Seen();
  const std::string newNews = seen.NewConditionWithin(ItemTable::News, days);
  std::vector<NewInfoRow> rows;
  auto add = [&](const std::string& sql, const char* nameField, const std::string& tail) {
    Recordset rs = db.Open(sql);
    for (; !rs.Eof(); rs.Next()) {
      rows.push_back({rs[nameField].AsString(), "有"_gbk + rs["num"].AsString() + tail});
    }
  };
  add("select topname,count(1) as num from vworder where   " + seen.NewConditionWithin(ItemTable::Subscription, days) +
          " and dtime>now-" + D + "   group by topname having count(1)>0",
      "topname", "条订阅新闻您未阅读"_gbk);
  const std::string unreadNews = seen.NewNewsRows(days, true);
  if (!unreadNews.empty()) {
    add("select keyword,count(1) as num from " + unreadNews + " where newstype<>'微博'  and newstype in ("_gbk +
            enabledTypes + ") group by keyword having count(1)>0",
        "keyword", "条新闻网页信息您未阅读"_gbk);
    add("select keyword,count(1) as num from " + unreadNews + " where newstype='微博' group by keyword having count(1)>0"_gbk,
        "keyword", "条微博您未阅读"_gbk);
    return rows;
  }
  add("select keyword,count(1) as num from clsnewstab where newstype<>'微博'  and newstype in ("_gbk + enabledTypes +
          ") and " + newNews + " and dtime>now-" + D + "   group by keyword having count(1)>0",
      "keyword", "条新闻网页信息您未阅读"_gbk);
  add("select keyword,count(1) as num from clsnewstab where newstype='微博' and "_gbk + newNews + " and dtime>now-" +
          D + "    group by keyword having count(1)>0",
      "keyword", "条微博您未阅读"_gbk);
  return rows;
}

std::string FirstPageLabel() { return "第1页"_gbk; }

NewInfoPage OpenNewInfoRow(const NewInfoRow& row, PageState& state) {
  state.filter = " and zt=0 ";
  state.page = 1;
  state.forumContent = "新闻网页"_gbk;
  if (row.text.find("新闻网页"_gbk) != std::string::npos) {
    state.weibo = false;
    return NewInfoPage::kKeyword;
  }
  if (row.text.find("订阅新闻"_gbk) != std::string::npos) {
    state.kind = PageKind::kSubscriptionColumn;
    state.name = row.caption;
    state.weibo = false;
    return NewInfoPage::kSubscription;
  }
  state.weibo = true;
  return NewInfoPage::kWeiboKeyword;
}

void ClearAllNewItems(Connection& db) {
  db.Seen().ClearNew(ItemTable::News);
  db.Seen().ClearNew(ItemTable::Subscription);
}
void ClearCollectedNewItems(Connection& db) { db.Seen().ClearNew(ItemTable::News); }
void ClearSubscriptionNewItems(Connection& db) { db.Seen().ClearNew(ItemTable::Subscription); }
void ClearWeiboNewItems(Connection& db) { db.Seen().ClearNew(ItemTable::News, "newstype='微博'"_gbk); }
