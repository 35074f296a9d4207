// Several analysts read one server: what one has seen is no longer new for them,
// and still new for the others. Two readers ([store] user=) of one database, their
// counts, NEW marks, pop-up rows, clear commands, and the purge.
#include <algorithm>

#include "client/newinfo/new_item_watch.h"
#include "client/pages/page_state.h"
#include "common/store/batched_delete.h"
#include "common/store/seen_state.h"
#include "common/store/store_location.h"
#include "common/store/upgrade_schema.h"
#include "tests/client/pages_fixture.h"

namespace {

// Two readers on one fresh server database: 王 on db and 李 on other. Each test starts with five new
// items for both: news n01–n03 and microblog x01 under keyword alpha, and subscription item s01 of
// column 栏目 on page 某页.
class NewInfoReaders : public PagesDb {
 protected:
  // Replaces PagesDb::SetUp instead of calling it, so db is the server connection of reader 王 and
  // not the folder's store.
  void SetUp() override {
    SetFixedNow(FixedNow());
    PgCluster* cluster = PgCluster::Get();
    if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
    conninfo = cluster->NewShippedDatabase();
    db = Reader("王");
    other = Reader("李");
    // The shipped database may already hold rows; emptying these tables makes the counts below
    // exact.
    for (const char* table : {"newstab", "keystrings", "clstab", "blogstab", "OrderPage", "OrderTop"})
      db->Execute(std::string("delete from ") + table);
    settings.showStock = false;
    settings.useProxy = true;
    // Both have opened the desk before anything is collected.
    Count(*db);
    Count(*other);
    AddKeyword("alpha", AddCategory("甲类"));
    AddNumbered("alpha", "新闻", "n", 3);
    AddNumbered("alpha", "微博", "x", 1);
    db->Execute("insert into OrderTop(TopName,iord) values(" + Q("栏目"_gbk) + ",1)");
    const auto top = db->LastInsertId();
    db->Execute("insert into OrderPage(webname,website,topid,isvalid,cjfs) values(" + Q("某页"_gbk) +
                ",'http://example.com/'," + std::to_string(top) + ",true," + Q("快速采集"_gbk) + ")");
    const auto page = db->LastInsertId();
    // keyid holds the subscription page's id, which ties s01 to column 栏目. The item is an hour
    // old, inside the 15-day window.
    db->Execute("insert into blogstab(keyid,title,dtime,url,source,zt) values(" + std::to_string(page) + ",'s01'," +
                JetDate(FixedNow().AddHours(-1)) + ",'http://example.com/s','src',0)");
  }
  void TearDown() override {
    // other belongs to this fixture. db is released by PagesDb::TearDown, which also clears the
    // fixed clock.
    other.reset();
    PagesDb::TearDown();
  }

  // A connection of the analyst `name` (UTF-8): news.ini [store] user=.
  std::unique_ptr<Connection> Reader(const std::string& name) {
    // An empty first argument together with conninfo makes this a server location; the reader name
    // is stored in GBK.
    StoreLocation where("", conninfo);
    where.reader = Utf8ToGbk(name);
    return std::make_unique<Connection>(where);
  }
  // Counts this reader's new items of all enabled kinds, microblog included, within 15 days.
  int Count(Connection& c) { return CountNewItems(c, EnabledTypesWithWeibo(settings), 15); }
  // The NEW marks of `reader`'s keyword page.
  int MarksOnKeywordPage(Connection& reader) {
    // Builds on a copy so the page fields set by the build stay out of the fixture's state. The
    // build marks the shown items as seen for this reader, so a second call for the same reader
    // returns 0.
    PageState s = state;
    EXPECT_TRUE(BuildKeywordPage(reader, s, settings, "alpha").written);
    return Occurrences(Page("news.htm"), "new2.gif");
  }
  // The numbered news items "nNN" of `reader`'s keyword page with the state's filter.
  std::vector<int> KeywordPageNumbers(Connection& reader) {
    // Uses the fixture's own state, so a filter the test has set applies.
    EXPECT_TRUE(BuildKeywordPage(reader, state, settings, "alpha").written);
    return Numbers(Page("news.htm"), "n");
  }
  std::vector<std::string> PopupTexts(Connection& reader) {
    std::vector<std::string> texts;
    // Each row becomes "caption:text" in UTF-8, in the order the store returns the rows.
    for (const NewInfoRow& row : ReadNewInfoRows(reader, EnabledTypes(settings), 15))
      texts.push_back(GbkToUtf8(row.caption) + ":" + GbkToUtf8(row.text));
    return texts;
  }

  std::string conninfo;
  std::unique_ptr<Connection> other;
};

TEST_F(NewInfoReaders, OnePagesItemsAreSeenByItsReaderAlone) {
  EXPECT_EQ(Count(*db), 5);
  EXPECT_EQ(Count(*other), 5);

  // The first build marks n01–n03 as NEW and records them as seen by 王.
  EXPECT_EQ(MarksOnKeywordPage(*db), 3);
  // Seen by 王: his count, marks and pop-up leave them out; 李's keep them.
  EXPECT_EQ(Count(*db), 2);
  EXPECT_EQ(CountAllUnread(*db, 15), 2);
  EXPECT_EQ(PopupTexts(*db), (std::vector<std::string>{"栏目:有1条订阅新闻您未阅读", "alpha:有1条微博您未阅读"}));
  EXPECT_EQ(MarksOnKeywordPage(*db), 0);

  // 李 still has all five; his own build then brings him down to the same 2.
  EXPECT_EQ(Count(*other), 5);
  EXPECT_EQ(CountAllUnread(*other, 15), 5);
  EXPECT_EQ(PopupTexts(*other), (std::vector<std::string>{"栏目:有1条订阅新闻您未阅读", "alpha:有3条新闻网页信息您未阅读",
                                                          "alpha:有1条微博您未阅读"}));
  EXPECT_EQ(MarksOnKeywordPage(*other), 3);
  EXPECT_EQ(Count(*other), 2);
}

TEST_F(NewInfoReaders, NewOnlyPagesAndSubscriptionPagesPerReader) {
  // The page a pop-up row opens: the reader's new items only.
  state.filter = " and zt=0 ";
  // With the zt=0 filter the page lists what is new for this reader. 王 gets n01–n03 once and then
  // nothing, because the first build marked them seen; 李 still gets all three.
  EXPECT_EQ(KeywordPageNumbers(*db), Range(1, 3));
  EXPECT_TRUE(KeywordPageNumbers(*db).empty());
  EXPECT_EQ(KeywordPageNumbers(*other), Range(1, 3));

  // 李's subscription page marks s01. His count of 1 is x01 alone, because his keyword page above
  // already took n01–n03.
  state.kind = PageKind::kSubscriptionColumn;
  state.name = "栏目"_gbk;
  ASSERT_TRUE(BuildSubscriptionPage(*other, state, settings).written);
  EXPECT_EQ(Occurrences(Page("order.htm"), "new2.gif"), 1);
  EXPECT_EQ(Count(*other), 1);  // the microblog post
  EXPECT_EQ(Count(*db), 2);     // the post and the subscription item
  // 王 has not opened the column yet, so his build still marks s01 once.
  ASSERT_TRUE(BuildSubscriptionPage(*db, state, settings).written);
  EXPECT_EQ(Occurrences(Page("order.htm"), "new2.gif"), 1);
}

TEST_F(NewInfoReaders, ClearCommandsClearTheReadersOwn) {
  struct Case {
    void (*clear)(Connection&);
    int left;  // of 王's five
  };
  // The cases run in order on one reader, so left is cumulative: 5 minus the microblog is 4, minus
  // the subscription item is 3, minus the three news items is 0.
  for (const Case& c : {Case{ClearWeiboNewItems, 4}, Case{ClearSubscriptionNewItems, 3},
                        Case{ClearCollectedNewItems, 0}}) {
    c.clear(*db);
    EXPECT_EQ(Count(*db), c.left);
    // None of 王's clears touches 李's five.
    EXPECT_EQ(Count(*other), 5);
  }
  ClearAllNewItems(*other);
  EXPECT_EQ(Count(*other), 0);
}

TEST_F(NewInfoReaders, AReaderWhoJoinsLaterStartsWithWhatNobodyHasSeen) {
  EXPECT_EQ(MarksOnKeywordPage(*db), 3);
  auto newcomer = Reader("张");
  // 王 has seen n01–n03 and 李 has seen nothing, so 张 starts with x01 and s01: the items no reader
  // had seen.
  EXPECT_EQ(Count(*newcomer), 2);
  AddNumbered("alpha", "论坛", "w", 2);  // collected after they joined: new for all three
  EXPECT_EQ(Count(*newcomer), 4);
  EXPECT_EQ(Count(*db), 4);
  // 李 has his original five plus w01 and w02.
  EXPECT_EQ(Count(*other), 7);
}

TEST_F(NewInfoReaders, WithoutAUserTheDatabaseUserReads) {
  // No reader is set, so the connection reads as the database user.
  auto desk = std::make_unique<Connection>(StoreLocation("", conninfo));
  EXPECT_EQ(Count(*desk), 5);
  EXPECT_EQ(Number("select count(1) from deskreader where reader='desk'"), 1);  // the test cluster's user
}

TEST_F(NewInfoReaders, ThePurgeTakesTheUnreadRowsWithTheItems) {
  // Four newstab items (n01–n03 and x01), times two readers.
  EXPECT_EQ(Number("select count(1) from newsunread"), 8);
  // Deleting the three news items removes their six unread rows as well, leaving the two rows for
  // x01.
  EXPECT_EQ(DeleteInBatches(*db, "newstab", "newstype='新闻'"_gbk), 3);
  EXPECT_EQ(Number("select count(1) from newsunread"), 2);
  EXPECT_EQ(DeleteInBatches(*db, "blogstab", "1=1"), 1);
  EXPECT_EQ(Number("select count(1) from blogsunread"), 0);
  // 李 is left with x01 alone.
  EXPECT_EQ(Count(*other), 1);
}

TEST_F(NewInfoReaders, TheCountsWindowLeavesOlderUnreadItemsNew) {
  ItemSpec old;
  old.keyword = "alpha";
  old.title = "old";
  // 480 hours is outside a 15-day window and inside a 30-day one.
  old.hoursAgo = 20 * 24;
  old.url = "http://example.com/old";
  const std::int64_t id = AddItem(old);
  EXPECT_EQ(Count(*db), 5);
  EXPECT_EQ(CountAllUnread(*db, 15), 5);
  // The 30-day window adds the old item to both counts.
  EXPECT_EQ(CountNewItems(*db, EnabledTypesWithWeibo(settings), 30), 6);
  EXPECT_EQ(CountAllUnread(*db, 30), 6);
  // The window limits only the counts; the item itself is still new for 王.
  EXPECT_EQ(db->Seen().NewAmong(ItemTable::News, {id}, {false}), std::vector<bool>{true});
}

TEST_F(NewInfoReaders, UnreadRowsKeptWithoutTheirItemsDateAreGivenIt) {
  // The unread tables as a desk made them before the rows carried their item's dtime.
  for (const std::string t : {"newsunread", "blogsunread"}) {
    db->Execute("drop index " + t + "_window");
    db->Execute("alter table " + t + " drop column dtime");
  }
  std::string failure;
  // The callback receives the failure message in GBK, which the assertion prints.
  ASSERT_TRUE(UpgradeSchema(*db, [&](const std::string& m) { failure = m; })) << GbkToUtf8(failure);
  // Every kept row has its item's date again.
  EXPECT_EQ(Number("select count(1) from newsunread where dtime is null"), 0);
  EXPECT_EQ(Number("select count(1) from blogsunread where dtime is null"), 0);
  EXPECT_EQ(Count(*db), 5);
  EXPECT_EQ(Count(*other), 5);
  AddNumbered("alpha", "论坛", "w", 2);
  // 5 + 2 = 7; the rows of items stored after the upgrade also carry dtime, as checked below.
  EXPECT_EQ(Count(*db), 7);
  EXPECT_EQ(Number("select count(1) from newsunread where dtime is null"), 0);
}

TEST_F(NewInfoReaders, AnEditOfTheItemsKindOrKeywordCountsAsTheItemsSay) {
  // beta has a category of its own, unlike gamma below.
  AddKeyword("beta", AddCategory("乙类"));
  struct Case {
    const char* edit;  // UTF-8
    int count, all;
    std::vector<std::string> popup;
  };
  // The cases apply in order and build on each other. count is the categorised count; all is
  // CountAllUnread, which keeps every unread item. After n01 moves to gamma and n03 loses its
  // keyword and kind, count falls to 4 and then 3 while all stays at 5.
  const std::vector<Case> cases = {
      {"update newstab set keyword='beta' where title='n01'", 5, 5,
       {"栏目:有1条订阅新闻您未阅读", "alpha:有2条新闻网页信息您未阅读", "beta:有1条新闻网页信息您未阅读",
        "alpha:有1条微博您未阅读"}},
      {"update newstab set newstype='微博' where title='n02'", 5, 5,
       {"栏目:有1条订阅新闻您未阅读", "alpha:有1条新闻网页信息您未阅读", "beta:有1条新闻网页信息您未阅读",
        "alpha:有2条微博您未阅读"}},
      // A keyword no category holds: the categorised count and pop-up leave the item out.
      {"update newstab set keyword='gamma' where title='n01'", 4, 5,
       {"栏目:有1条订阅新闻您未阅读", "alpha:有1条新闻网页信息您未阅读", "alpha:有2条微博您未阅读"}},
      {"update newstab set keyword=null, newstype=null where title='n03'", 3, 5,
       {"栏目:有1条订阅新闻您未阅读", "alpha:有2条微博您未阅读"}},
  };
  for (const Case& c : cases) {
    db->Execute(Utf8ToGbk(c.edit));
    EXPECT_EQ(Count(*db), c.count) << c.edit;
    EXPECT_EQ(CountAllUnread(*db, 15), c.all) << c.edit;
    std::vector<std::string> popup = PopupTexts(*db), expected = c.popup;  // rows of one kind in any order
    std::sort(popup.begin(), popup.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(popup, expected) << c.edit;
    // 李's count moves the same way, so each edit reaches every reader's unread rows.
    EXPECT_EQ(Count(*other), c.count) << c.edit;
  }
}

TEST_F(NewInfoReaders, UnreadNewsRowsKeptWithoutKindAndKeywordAreGivenThem) {
  // The unread news rows as a desk made them before they carried the item's kind and keyword.
  db->Execute("drop trigger newstab_unreadkinds on newstab");
  db->Execute("drop index newsunread_counted");
  db->Execute("alter table newsunread drop column newstype");
  db->Execute("alter table newsunread drop column keyword");
  db->Execute(std::string("create or replace function newstab_unread() returns trigger language plpgsql as 'begin ") +
              "insert into newsunread(reader,itemid,dtime) select r.reader, a.id, a.dtime from added a, " +
              "deskreader r where coalesce(a.zt,0)=0 on conflict do nothing; return null; end'");
  // w01 is stored through the old function, so its unread rows also lack kind and keyword.
  AddNumbered("alpha", "论坛", "w", 1);
  std::string failure;
  ASSERT_TRUE(UpgradeSchema(*db, [&](const std::string& m) { failure = m; })) << GbkToUtf8(failure);
  EXPECT_EQ(Number("select count(1) from newsunread where keyword is null or newstype is null"), 0);
  EXPECT_EQ(Count(*db), 6);
  EXPECT_EQ(Count(*other), 6);
  // 论坛 item w01 counts as news web information together with n01–n03, which makes 4.
  EXPECT_EQ(PopupTexts(*db), (std::vector<std::string>{"栏目:有1条订阅新闻您未阅读", "alpha:有4条新闻网页信息您未阅读",
                                                       "alpha:有1条微博您未阅读"}));
  // These items are stored after the upgrade, so their rows arrive with kind and keyword: 6 + 2 =
  // 8.
  AddNumbered("alpha", "论坛", "v", 2);
  EXPECT_EQ(Count(*db), 8);
  EXPECT_EQ(Number("select count(1) from newsunread where keyword is null or newstype is null"), 0);
  db->Execute("update newstab set keyword='gamma' where title='v01'");
  // Edits are copied again: moving v01 to a keyword without a category takes it out of the count.
  EXPECT_EQ(Count(*db), 7);
}

}  // namespace
