// The new-item watcher: the tick's alert decision with a fixed clock, the counts
// and their days window, the pop-up rows, what a row opens, and the clear commands.
#include "client/newinfo/new_item_counter.h"
#include "client/newinfo/new_item_watch.h"
#include "tests/client/pages_fixture.h"

namespace {

// Builds alert settings from UTF-8 switch and style texts, converted to GBK.
AlertSettings Alerts(const char* sw, const char* style) { return {Utf8ToGbk(sw), Utf8ToGbk(style)}; }

TEST(NewInfoTick, AlertsAtSeconds15And45ByStyleAndSwitch) {
  struct Case {
    int second, count;
    const char* sw;
    const char* style;
    bool popup, sound, count3;
  };
  // The pop-up shows only at second 15 with 自动弹窗, and the sound plays only at 45 with 播放声音.
  // Neither happens at 16 or 30, with a zero count, or with the switch at 关闭. A count starts at
  // 15, 30 and 45 but not at 16, whatever the switch.
  const Case cases[] = {
      {15, 2, "打开", "自动弹窗", true, false, true},
      {45, 2, "打开", "播放声音", false, true, true},
      {15, 0, "打开", "自动弹窗", false, false, true},   // nothing new
      {16, 2, "打开", "自动弹窗", false, false, false},
      {30, 2, "打开", "播放声音", false, false, true},
      {15, 2, "关闭", "自动弹窗", false, false, true},   // switched off: neither
      {45, 2, "关闭", "播放声音", false, false, true},
  };
  for (const Case& c : cases) {
    const TickActions t = OnTick(DateTime::FromParts(2013, 9, 20, 14, 28, c.second), c.count, Alerts(c.sw, c.style));
    EXPECT_EQ(t.showPopup, c.popup) << c.second << c.sw << c.style;
    EXPECT_EQ(t.playSound, c.sound) << c.second << c.sw << c.style;
    EXPECT_EQ(t.startCount, c.count3) << c.second;
    // The count text and its red colour depend on the count alone: 2 gives "您有2条新消息" in red, and 0
    // is not red.
    EXPECT_EQ(GbkToUtf8(t.countText), "您有" + std::to_string(c.count) + "条新消息");
    EXPECT_EQ(t.countRed, c.count != 0);
  }
}

TEST(NewInfoTick, AListTheUserClosedComesBackOnlyWhenTheCountGrows) {
  // Each step: the count of a tick, then what happens ("seen", "closed", "shown").
  struct Step {
    int count;
    const char* event;
    bool mayShow;  // whether the alert may show the list at this count
  };
  // Closing sets a mark at the current count, and MayShow stays false while the count is at or
  // below it. A lower count lowers the mark to 3, so 4 is above it and the list may show. Shown
  // drops the mark. Closing at 4, then a count of 0, lowers the mark to 0, so 1 is above it.
  const Step steps[] = {
      {5, "seen", true},     // never closed: the alert shows it
      {5, "closed", false},  // the user closes it at 5
      {5, "seen", false},    {5, "seen", false},  // the same count: stays away
      {3, "seen", false},    // some items read: the mark follows down to 3
      {4, "seen", true},     // one more new item since then: back
      {4, "shown", true},    // shown again: no mark any more
      {4, "closed", false},  {0, "seen", false}, {1, "seen", true},
  };
  PopupReturn r;
  int i = 0;
  for (const Step& s : steps) {
    const std::string event = s.event;
    if (event == "seen") r.Seen(s.count);
    if (event == "closed") r.Closed(s.count);
    if (event == "shown") r.Shown();
    EXPECT_EQ(r.MayShow(s.count), s.mayShow) << "step " << i;
    ++i;
  }
}

TEST(NewInfoTick, ClockText) {
  // The date has two leading spaces, hours and minutes are not zero-padded, and Sunday is written
  // 星期天.
  EXPECT_EQ(GbkToUtf8(ClockText(DateTime::FromParts(2013, 9, 20, 4, 8, 5))), "  2013年9月20日  星期五   4时8分5秒");
  EXPECT_EQ(GbkToUtf8(ClockText(DateTime::FromParts(2026, 12, 13, 23, 59, 59))), "  2026年12月13日  星期天   23时59分59秒");
}

TEST(NewInfoAlerts, IconAndMenuFollowSwitchAndStyle) {
  struct Case {
    const char* sw;
    const char* style;
    AlertIcon icon;
    AlertMenuEnabling menu;
  };
  // The icon is kWin for on with pop-up, kVoice for on with sound, and kNoVoice for off with
  // sound.
  const Case cases[] = {
      {"打开", "自动弹窗", AlertIcon::kWin, {true, false, false, true}},
      {"打开", "播放声音", AlertIcon::kVoice, {true, false, true, false}},
      {"关闭", "播放声音", AlertIcon::kNoVoice, {false, true, true, false}},
  };
  for (const Case& c : cases) {
    const AlertSettings a = Alerts(c.sw, c.style);
    EXPECT_EQ(AlertIconFor(a), c.icon);
    const AlertMenuEnabling m = AlertMenuFor(a);
    EXPECT_EQ(m.closeAlerts, c.menu.closeAlerts);
    EXPECT_EQ(m.openAlerts, c.menu.openAlerts);
    EXPECT_EQ(m.toPopup, c.menu.toPopup);
    EXPECT_EQ(m.toSound, c.menu.toSound);
  }
  AlertSettings a = Alerts("关闭", "自动弹窗");
  // Starting from off with pop-up, switching to sound also switches alerts on: the icon is kVoice,
  // not the kNoVoice of off with sound.
  SwitchToSound(a);
  EXPECT_EQ(AlertIconFor(a), AlertIcon::kVoice);
}

class NewInfoStore : public PagesDb {
 protected:
  // Default page settings, separate from the fixture's settings; a test may change their enabled
  // kinds.
  PageSettings kinds;
};

TEST_F(NewInfoStore, CountKeepsToTheDaysWindowAndEnabledKinds) {
  AddKeyword("alpha", AddCategory("甲类"));
  ItemSpec it;
  it.keyword = "alpha";
  it.hoursAgo = 23;
  AddItem(it);
  it.hoursAgo = 25;  // outside a one-day window
  AddItem(it);
  it.hoursAgo = 1;
  it.zt = 1;  // read
  AddItem(it);
  it.zt = 0;
  it.type = "微博";
  AddItem(it);
  // In a one-day window the count is the 23-hour news item and the microblog; the 25-hour item is
  // too old and the 1-hour news item is read.
  EXPECT_EQ(CountNewItems(*db, EnabledTypesWithWeibo(kinds), 1), 2);
  kinds.weibo = false;
  // With microblog off only the 23-hour item is left; a two-day window adds the 25-hour one.
  EXPECT_EQ(CountNewItems(*db, EnabledTypesWithWeibo(kinds), 1), 1);
  EXPECT_EQ(CountNewItems(*db, EnabledTypesWithWeibo(kinds), 2), 2);
  // CountAllUnread includes the microblog item, whatever kinds says.
  EXPECT_EQ(CountAllUnread(*db, 1), 2);
  EXPECT_TRUE(ReadNewInfoRows(*db, EnabledTypes(kinds), 1).size() == 2);
}

TEST_F(NewInfoStore, PopupRowsPerKeywordForNewsAndMicroblog) {
  AddKeyword("alpha", AddCategory("甲类"));
  AddNumbered("alpha", "新闻", "n", 3);
  AddNumbered("alpha", "微博", "x", 2);
  const auto rows = ReadNewInfoRows(*db, EnabledTypes(kinds), 15);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].caption, "alpha");
  EXPECT_EQ(GbkToUtf8(rows[0].text), "有3条新闻网页信息您未阅读");
  EXPECT_EQ(GbkToUtf8(rows[1].text), "有2条微博您未阅读");

  PageState s;
  s.page = 4;
  // A news row sets the zt=0 filter, goes back to page 1 and turns microblog off. A microblog row
  // turns it on. A subscription text opens the column named by the caption.
  EXPECT_EQ(OpenNewInfoRow(rows[0], s), NewInfoPage::kKeyword);
  EXPECT_EQ(s.filter, " and zt=0 ");
  EXPECT_EQ(s.page, 1);
  EXPECT_FALSE(s.weibo);
  EXPECT_EQ(OpenNewInfoRow(rows[1], s), NewInfoPage::kWeiboKeyword);
  EXPECT_TRUE(s.weibo);
  EXPECT_EQ(OpenNewInfoRow({"栏目"_gbk, "有1条订阅新闻您未阅读"_gbk}, s), NewInfoPage::kSubscription);
  EXPECT_EQ(s.kind, PageKind::kSubscriptionColumn);
  EXPECT_EQ(s.name, "栏目"_gbk);
}

TEST_F(NewInfoStore, ClearCommandsMarkTheirItemsRead) {
  AddKeyword("alpha", AddCategory("甲类"));
  AddNumbered("alpha", "新闻", "n", 2);
  AddNumbered("alpha", "微博", "x", 1);
  ClearWeiboNewItems(*db);
  // Clearing microblogs leaves both news items unread.
  EXPECT_EQ(Number("select count(1) from newstab where zt=0"), 2);
  ClearAllNewItems(*db);
  EXPECT_EQ(CountNewItems(*db, EnabledTypesWithWeibo(kinds), 15), 0);
}

TEST_F(NewInfoStore, CounterCountsOnItsOwnThread) {
  AddKeyword("alpha", AddCategory("甲类"));
  AddNumbered("alpha", "新闻", "n", 3);
  NewItemCounter counter(folder.DbPath());
  // Zero before any count has run.
  EXPECT_EQ(counter.Count(), 0);
  counter.Start(EnabledTypesWithWeibo(kinds), 15);
  counter.WaitIdle();
  EXPECT_EQ(counter.Count(), 3);
  ClearCollectedNewItems(*db);
  // Each Start runs a fresh count; WaitIdle waits for it to finish before Count is read.
  counter.Start(EnabledTypesWithWeibo(kinds), 15);
  counter.WaitIdle();
  EXPECT_EQ(counter.Count(), 0);
}

}  // namespace
