// The statements behind the management windows, on a fresh copy of the shipped database.
#include <gtest/gtest.h>

#include "client/list_rules/filter_rules.h"
#include "client/list_rules/keyword_rules.h"
#include "client/list_rules/name_list.h"
#include "client/list_rules/order_rules.h"
#include "client/list_rules/source_rules.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

// The constructor empties the lists, clearing keystrings before clstab and orderpage before
// ordertop. SetUp then skips the test when there is no server.
class ListRulesStore : public ::testing::Test {
 protected:
  ListRulesStore() {
    db.Execute("delete from keystrings");
    db.Execute("delete from clstab");
    db.Execute("delete from websource");
    db.Execute("delete from orderpage");
    db.Execute("delete from ordertop");
    db.Execute("delete from filterstring");
  }
  void SetUp() override {
    if (store.ServerMissing()) GTEST_SKIP() << PgCluster::SkipReason();
  }
  int Count(const std::string& sql) { return db.Open(sql).RecordCount(); }
  // Adds a category through the named-list rules and reads back its clsid by name. The EXPECT
  // reports a refused add but still lets the lookup run.
  int AddCategory(const std::string& name) {
    EXPECT_TRUE(AddName(db, CategoryList(), name).changed);
    return db.Open("select clsid from clstab where cls=" + Q(name))["clsid"].AsInt();
  }

  TempProgramFolder folder;
  FixtureStore store{folder};
  Connection& db = *store;
};

TEST_F(ListRulesStore, KeywordsAreUniqueAcrossCategories) {
  AddCategory("国内"_gbk);
  AddCategory("国际"_gbk);
  // The text is trimmed and its comma becomes a space. Because the next save's full-width comma
  // normalises to the same text, that save is refused even though it targets another category.
  KeywordSaveResult first = SaveKeyword(db, {-1, " 油价,上涨 "_gbk, "国内"_gbk, true, "系统内置"_gbk});
  ASSERT_TRUE(first.saved) << first.message;
  EXPECT_EQ(first.keyword, "油价 上涨"_gbk);

  KeywordSaveResult again = SaveKeyword(db, {-1, "油价，上涨"_gbk, "国际"_gbk, true, ""});
  EXPECT_FALSE(again.saved);
  EXPECT_EQ(again.message, "关键词[油价 上涨]已经存在，不能重复!"_gbk);

  // Its own unchanged text is accepted when modifying; another keyword's is not.
  KeywordSaveResult same = SaveKeyword(db, {first.id, "油价 上涨"_gbk, "国际"_gbk, false, ""});
  EXPECT_TRUE(same.saved) << same.message;
  ASSERT_TRUE(SaveKeyword(db, {-1, "金价"_gbk, "国内"_gbk, true, ""}).saved);
  EXPECT_FALSE(SaveKeyword(db, {first.id, "金价"_gbk, "国内"_gbk, true, ""}).saved);

  Recordset rs = db.Open("select * from keystrings where id=" + std::to_string(first.id));
  EXPECT_EQ(rs["clsid"].AsInt(), CategoryIdOf(db, "国际"_gbk));
  EXPECT_FALSE(rs["isvalid"].AsBool());
  // Text of only blanks, or only quotes and question marks once trimmed, counts as empty.
  EXPECT_EQ(SaveKeyword(db, {-1, "  ", "国内"_gbk, true, ""}).message, "关键词不能为空!"_gbk);
  EXPECT_EQ(SaveKeyword(db, {-1, " '?' ", "国内"_gbk, true, ""}).message, "关键词不能为空!"_gbk);
}

TEST_F(ListRulesStore, SearchTextIsQuotedIntoThePattern) {
  AddCategory("国内"_gbk);
  ASSERT_TRUE(SaveKeyword(db, {-1, "abc", "国内"_gbk, true, ""}).saved);
  db.Execute("update keystrings set keyword='o''neil' where keyword='abc'");
  // The search text is quoted into the pattern. o'n matches o'neil, while text shaped to widen the
  // condition matches nothing.
  EXPECT_EQ(db.Open(KeywordSearchSql("o'n", "全部"_gbk)).RecordCount(), 1);
  EXPECT_EQ(db.Open(KeywordSearchSql("x' or 1=1 or keyword like '", "全部"_gbk)).RecordCount(), 0);
  // 未启用 finds nothing here because the only keyword is enabled.
  EXPECT_EQ(db.Open(KeywordSearchSql("", "未启用"_gbk)).RecordCount(), 0);
  EXPECT_EQ(db.Open(FilterSearchSql("'")).RecordCount(), 0);
}

TEST_F(ListRulesStore, PurgeKeepsOnlyItemsOfEnabledKeywords) {
  AddCategory("国内"_gbk);
  ASSERT_TRUE(SaveKeyword(db, {-1, "on", "国内"_gbk, true, ""}).saved);
  ASSERT_TRUE(SaveKeyword(db, {-1, "off", "国内"_gbk, false, ""}).saved);
  for (const char* k : {"on", "off", "gone"})
    db.Execute(std::string("insert into newstab(keyword,title,url) values('") + k + "','t','http://x/" + k + "')");
  // PurgeOrphanItems opens the store by the folder's location. Only the 'on' item survives: 'off'
  // belongs to a disabled keyword and 'gone' has no keyword row.
  PurgeOrphanItems(StoreLocationIn(folder.Path()));
  EXPECT_EQ(Count("select * from newstab where keyword in ('on','off','gone')"), 1);
  EXPECT_EQ(Count("select * from newstab where keyword='on'"), 1);
}

TEST_F(ListRulesStore, NamedListsRefuseEmptyDuplicateAndInUseNames) {
  const NameListKind& cls = CategoryList();
  // " ' ? " reduces to empty once blanks, quotes and question marks are removed.
  EXPECT_EQ(AddName(db, cls, " ' ? ").message, "分类栏目名不能为空!"_gbk);
  int first = AddCategory("国内"_gbk);
  // The first category added to the emptied table gets iord 2.
  EXPECT_EQ(db.Open("select iord from clstab where clsid=" + std::to_string(first))["iord"].AsInt(), 2);
  EXPECT_EQ(AddName(db, cls, "国内"_gbk).message, "分类栏目名[国内]已经存在,不能重复!"_gbk);
  int second = AddCategory("国际"_gbk);
  EXPECT_EQ(RenameName(db, cls, second, "国际"_gbk, "国内"_gbk).message, "分类栏目[国内]已经存在，不能重复!"_gbk);
  // A new name that differs only by outer blanks counts as unchanged, so nothing is written and
  // `changed` is false.
  EXPECT_FALSE(RenameName(db, cls, second, "国际"_gbk, " 国际 "_gbk).changed);  // unchanged: nothing

  ASSERT_TRUE(SaveKeyword(db, {-1, "k", "国内"_gbk, true, ""}).saved);
  // A category that still has a keyword is refused with a message. The empty 国际 can be deleted,
  // leaving one row.
  ListOutcome refused = DeleteName(db, cls, first, "国内"_gbk);
  EXPECT_FALSE(refused.changed);
  EXPECT_EQ(refused.message, "分类[国内]下有关键词存在，请先清除该分类栏目下的所有关键词再来删除分类!"_gbk);
  EXPECT_TRUE(DeleteName(db, cls, second, "国际"_gbk).changed);
  EXPECT_EQ(Count("select * from clstab"), 1);
}

TEST_F(ListRulesStore, SwappingOrderExchangesIord) {
  int a = AddCategory("甲"_gbk);
  int b = AddCategory("乙"_gbk);
  // The swap exchanges the two iord values, so ordering by iord now yields b before a.
  SwapOrder(db, CategoryList(), a, b);
  Recordset rs = db.Open("select clsid from clstab order by iord");
  EXPECT_EQ(rs["clsid"].AsInt(), b);
  rs.Next();
  EXPECT_EQ(rs["clsid"].AsInt(), a);
}

TEST_F(ListRulesStore, GroupsRefuseTheBuiltInNameAndMoveTheirSourcesOnRename) {
  const NameListKind& groups = GroupList();
  // Outer blanks are trimmed before the comparison with the built-in name. A blank inside the name
  // makes it differ, so that add passes.
  EXPECT_EQ(AddName(db, groups, "  系统内置 "_gbk).message, "用户自定义组不能命名为[系统内置]!"_gbk);
  EXPECT_TRUE(AddName(db, groups, "系统 内置"_gbk).changed);  // the blanks inside go only after the test
  ASSERT_TRUE(AddName(db, groups, "体育"_gbk).changed);
  int id = db.Open("select id from webgroup where groupname='体育'"_gbk)["id"].AsInt();
  ASSERT_EQ(AddWebSource(db, {"s", "http://s.com", "新闻"_gbk, "体育"_gbk, true, 1}), "");
  EXPECT_EQ(DeleteName(db, groups, id, "体育"_gbk).message,
            "分组名[体育]下已有信息源网站存在，请先清除该分组下的所有网站再来删除分组!"_gbk);
  // Renaming a group also rewrites the groupname of its sources in websource.
  EXPECT_TRUE(RenameName(db, groups, id, "体育"_gbk, "运动"_gbk).changed);
  EXPECT_EQ(db.Open("select groupname from websource where webname='s'")["groupname"].AsString(), "运动"_gbk);
  bool added = false;
  // The dialog path refuses both an existing name and the built-in name, and leaves `added` false.
  EXPECT_EQ(AddGroupFromSourceDialog(db, "运动"_gbk, added), "分组名[运动已存在!"_gbk);
  EXPECT_EQ(AddGroupFromSourceDialog(db, "系统内置"_gbk, added), "用户自定义组不能命名为[系统内置]!"_gbk);
  EXPECT_FALSE(added);
}

TEST_F(ListRulesStore, SourcesAreUniqueByNameAndAddress) {
  ASSERT_EQ(AddWebSource(db, {"甲"_gbk, "http://a.com", "新闻"_gbk, "默认"_gbk, true, 2}), "");
  ASSERT_EQ(AddWebSource(db, {"乙"_gbk, "http://b.com", "论坛"_gbk, "默认"_gbk, false, 0}), "");
  EXPECT_EQ(AddWebSource(db, {"甲"_gbk, "http://c.com", "新闻"_gbk, "默认"_gbk, true, 1}),
            "网站:甲 或网址:http://c.com已经存在,不能重复添加!"_gbk);
  // A different name on an address that already exists is still refused.
  EXPECT_NE(AddWebSource(db, {"丙"_gbk, "http://b.com", "新闻"_gbk, "默认"_gbk, true, 1}), "");
  int id = db.Open("select id from websource where webname='甲'"_gbk)["id"].AsInt();
  // The update leaves out its own row, so keeping its own address passes. The new kind, depth 0
  // and disabled state are stored.
  EXPECT_EQ(UpdateWebSource(db, id, {"甲"_gbk, "http://a.com", "论坛"_gbk, "默认"_gbk, false, 0}), "");
  EXPECT_EQ(UpdateWebSource(db, id, {"甲"_gbk, "http://b.com", "论坛"_gbk, "默认"_gbk, false, 0}),
            "网站:甲 或网址:http://b.com已经存在,不能重复!"_gbk);
  Recordset rs = db.Open("select * from websource where id=" + std::to_string(id));
  EXPECT_EQ(rs["idepth"].AsInt(), 0);
  EXPECT_FALSE(rs["isvalid"].AsBool());
  // With no text and 全部 twice, the search returns both sources. A lone quote in the text still
  // builds a query that runs and finds nothing.
  EXPECT_EQ(db.Open(WebSourceSearchSql("", "全部"_gbk, "全部"_gbk)).RecordCount(), 2);
  EXPECT_EQ(db.Open(WebSourceSearchSql("'", "深度采集"_gbk, "全部"_gbk)).RecordCount(), 0);
}

TEST_F(ListRulesStore, DepthNamesMapToStoredValues) {
  // The list shows depths in reverse: index 0 is depth 2 and index 2 is depth 0.
  EXPECT_EQ(DepthOfListIndex(0), 2);
  EXPECT_EQ(DepthOfListIndex(1), 1);
  EXPECT_EQ(DepthOfListIndex(2), 0);
  for (int idepth : {0, 1, 2}) EXPECT_EQ(DepthNames()[ListIndexOfDepth(idepth)], DepthName(idepth));
  // A depth outside 0 to 2 maps to index 2, the place of depth 0.
  EXPECT_EQ(ListIndexOfDepth(7), 2);
}

TEST_F(ListRulesStore, PagesFindTheirColumnOrGetZero) {
  ASSERT_TRUE(AddName(db, ColumnList(), "财经"_gbk).changed);
  // The first column in the emptied table gets iord 2, as categories do.
  EXPECT_EQ(db.Open("select iord from ordertop")["iord"].AsInt(), 2);
  int column = ColumnIdOf(db, "财经"_gbk);
  EXPECT_GT(column, 0);
  EXPECT_EQ(ColumnIdOf(db, "没有"_gbk), 0);
  ASSERT_EQ(AddOrderPage(db, {"p", "http://p.com/a", "财经"_gbk, "快速采集"_gbk, true}), "");
  ASSERT_EQ(AddOrderPage(db, {"q", "http://q.com/a", "没有"_gbk, "极速采集"_gbk, true}), "");
  // A page whose column name is not found is stored with topid 0, the same value ColumnIdOf
  // returns for unknown names.
  EXPECT_EQ(db.Open("select topid from orderpage where webname='q'")["topid"].AsInt(), 0);
  EXPECT_EQ(AddOrderPage(db, {"p2", "http://p.com/a", "财经"_gbk, "快速采集"_gbk, true}),
            "订阅网页:http://p.com/a已经存在,不能重复添加!"_gbk);
  int q = db.Open("select id from orderpage where webname='q'")["id"].AsInt();
  // Page addresses are unique. An update leaves out its own row but refuses another page's
  // address.
  EXPECT_EQ(UpdateOrderPage(db, q, {"q", "http://p.com/a", "财经"_gbk, "快速采集"_gbk, true}),
            "订阅网页:http://p.com/a已经存在,不能重复!"_gbk);
  EXPECT_EQ(UpdateOrderPage(db, q, {"q", "http://q.com/a", "财经"_gbk, "快速采集"_gbk, false}), "");
  // After q moves to 财经, the column filter finds both pages, and deleting that column is refused.
  EXPECT_EQ(db.Open(OrderPageFilterSql("财经"_gbk)).RecordCount(), 2);
  EXPECT_EQ(DeleteName(db, ColumnList(), column, "财经"_gbk).message,
            "订阅栏目[财经]下有订阅网页存在，请先清除该订阅栏目下的所有订阅网页再来删除栏目!"_gbk);
}

TEST_F(ListRulesStore, FilterWordsAreUniqueAndReSavedUnchanged) {
  // The full-width comma becomes a space. So the half-width comma form is refused as a duplicate,
  // and text of only blanks changes nothing.
  FilterOutcome added = AddFilterWord(db, "代开，发票"_gbk);
  ASSERT_TRUE(added.changed);
  EXPECT_EQ(db.Open("select filter from filterstring")["filter"].AsString(), "代开 发票"_gbk);
  EXPECT_EQ(AddFilterWord(db, "代开,发票"_gbk).message, "过滤词:代开 发票　已存在，请不要重复录入"_gbk);
  EXPECT_FALSE(AddFilterWord(db, "   ").changed);
  int id = db.Open("select id from filterstring")["id"].AsInt();
  // Re-saving a word's own unchanged text through modify is accepted, while text that reduces to
  // empty is refused.
  EXPECT_TRUE(ModifyFilterWord(db, id, "代开 发票"_gbk).changed);
  EXPECT_EQ(ModifyFilterWord(db, id, " , ").message, "过滤词不能为空!"_gbk);
}

}  // namespace
