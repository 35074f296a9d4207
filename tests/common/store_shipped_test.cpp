// The shipped news.mdb: every table, view and column the programs name, the one-row
// tables with their row, and the product defaults.
#include <gtest/gtest.h>

#include <strings.h>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Matches names without regard to ASCII case, because the store may report a name in a different
// case from the one listed here, such as "ID" in clsnewstab or "OrderTop". It scans the whole list
// and gives false for an empty one.
bool Has(const std::vector<std::string>& names, const std::string& name) {
  for (const auto& n : names)
    if (strcasecmp(n.c_str(), name.c_str()) == 0) return true;
  return false;
}

// One expected table or view with the columns it must have. Extra columns found in the store are
// not checked, so the test checks only that the listed names are present.
struct TableColumns {
  const char* table;
  std::vector<const char*> columns;
};

// Checks only that names are present: each listed table in TableNames, each of its columns in
// ColumnNames, and the named indexes in IndexNames. Column types and index keys are not compared.
TEST(StoreShipped, HoldsEveryTableViewAndColumn) {
  TempProgramFolder folder;
  Connection db(folder.DbPath());
  const TableColumns layout[] = {
      {"newstab", {"id", "keyid", "keyword", "title", "bt", "dtime", "nrzy", "url", "source", "cjdate", "nr", "zt",
                   "newstype", "userdefine", "tzid", "tzkey"}},
      {"keystrings", {"id", "keyword", "clsid", "isvalid", "source", "cjdt1", "cjdt2", "cjdt3"}},
      {"clstab", {"clsid", "cls", "iord"}},
      {"clsnewstab", {"cls", "keyword", "userdefine", "title", "bt", "ID", "dtime", "nrzy", "url", "source", "cjdate",
                      "nr", "zt", "clsid", "newstype"}},
      {"filterstring", {"id", "filter", "isvalid"}},
      {"websource", {"id", "webname", "website", "newstype", "idepth", "isvalid", "groupname", "cjdt"}},
      {"webgroup", {"id", "groupname"}},
      {"OrderTop", {"id", "TopName", "iord"}},
      {"OrderPage", {"id", "webname", "website", "topid", "isvalid", "cjfs", "cjdt"}},
      {"vworderpage", {"chk", "id", "webname", "isvalid", "website", "cjfs", "cjdt", "topname"}},
      {"blogstab", {"id", "keyid", "title", "dtime", "nrzy", "url", "source", "cjdate", "zt"}},
      {"vworder", {"title", "id", "dtime", "nrzy", "url", "source", "zt", "webname", "website", "topname"}},
      {"favorCls", {"id", "clsname"}},
      {"favorPage", {"id", "clsid", "pagetitle", "pageurl"}},
      {"clsfavorpage", {"id", "clsname", "clsid", "pagetitle", "pageurl"}},
      {"weblink", {"id", "webname", "website"}},
      {"stockview", {"id", "hqweb", "hqsite"}},
      {"cjzt", {"lastdt"}},
      {"seltab", {"chk"}},
      {"urllist", {"id", "bt", "url"}},
      {"urlvisited", {"id", "url"}},
      {"sysset", {"autorefreshtime", "clshomenum", "clsnum", "webopenstyle", "simnum", "newinfo", "jysoft",
                  "stockweb", "wbuser", "wbpwd", "bprox", "bweixing", "lastdt", "bicon", "bwbcj", "proxip",
                  "explorer", "proxport", "newstyle", "bk0", "bk1", "bk2", "st0", "st1", "bleft", "btop", "bwidth",
                  "bheight", "news", "OrderCjfs", "multiKey", "blog", "bbs", "tieba", "weibo", "days",
                  "pageopenstyle", "bClassbyKey", "showweb", "mainleft", "maintop", "mainwidth", "mainheight",
                  "p5height", "p2width", "showstock", "newsnum", "bbbsStyle"}},
  };
  // EXPECT rather than ASSERT, with table or table.column streamed into the message, so one run
  // reports every missing name instead of stopping at the first.
  auto tables = db.TableNames();
  for (const auto& t : layout) {
    EXPECT_TRUE(Has(tables, t.table)) << t.table;
    auto cols = db.ColumnNames(t.table);
    for (const char* c : t.columns) EXPECT_TRUE(Has(cols, c)) << t.table << "." << c;
  }
  // Indexes are checked by name alone, not by the columns they cover.
  auto indexes = db.IndexNames();
  for (const char* ix : {"surl1", "blogstaburl", "urllistidx", "btlistidx", "urlvisitedidx"})
    EXPECT_TRUE(Has(indexes, ix)) << ix;
}

TEST(StoreShipped, OneRowTablesAndStarterRows) {
  TempProgramFolder folder;
  Connection db(folder.DbPath());
  // The count must be exactly 1, so both an empty table and a duplicated row fail.
  for (const char* table : {"sysset", "cjzt", "seltab"})
    EXPECT_EQ(db.Open(std::string("select * from ") + table).RecordCount(), 1) << table;
  // The single row of seltab starts with chk false.
  EXPECT_FALSE(db.Open("select chk from seltab")["chk"].AsBool());
  // The one sysset row. Each default below is read from this set by column name.
  Recordset set = db.Open("select * from sysset");
  // Pairs a sysset column with its expected value written as UTF-8 text.
  struct Default {
    const char* column;
    const char* text;  // UTF-8
  };
  const Default defaults[] = {
      {"autorefreshtime", "180"}, {"clshomenum", "10"},  {"clsnum", "200"},        {"webopenstyle", "系统内部"},
      {"simnum", "75"},           {"wbuser", "模糊匹配"}, {"wbpwd", "全文匹配"},    {"bprox", "0"},
      {"bweixing", "1"},          {"bicon", "1"},        {"proxip", ""},           {"proxport", "80"},
      {"news", "1"},              {"OrderCjfs", "极速采集"}, {"multiKey", "只采集一次"}, {"blog", "1"},
      {"bbs", "1"},               {"tieba", "1"},        {"weibo", "1"},           {"days", "15"},
      {"pageopenstyle", "系统内部"}, {"bClassbyKey", "1"}, {"showweb", "1"},         {"showstock", "1"},
      {"newsnum", "10"},          {"bbbsStyle", "0"},    {"newstyle", "自动弹窗"},  {"bk0", "不限网站"},
      {"st0", "2"},               {"mainwidth", "0"},    {"p5height", "0"},
  };
  // Stored text is converted from GBK to UTF-8 before it is compared, and numbers are compared in
  // their text form. For example autorefreshtime must read "180", and proxip must read as empty
  // text.
  for (const auto& d : defaults) EXPECT_EQ(GbkToUtf8(set[d.column].AsString()), d.text) << d.column;
  // At least two quote sites must be offered for the check below to mean anything.
  EXPECT_GE(db.Open("select * from stockview order by id ").RecordCount(), 2);
  // Builds the lookup from the stockweb value stored in sysset, so the shipped choice must name an
  // existing hqweb row.
  Recordset site = db.Open("select * from stockview where hqweb=" + Q(set["stockweb"].AsString()));
  EXPECT_FALSE(site.Eof()) << "the chosen quote site is one of the offered sites";
  // Statement text given to Open is GBK, so the literals with non-ASCII text use _gbk, as Run does
  // through Utf8ToGbk in the translation test.
  EXPECT_EQ(db.Open("select * from webgroup where groupname='默认'"_gbk).RecordCount(), 1);
  EXPECT_EQ(db.Open("select * from favorcls where clsname='默认分类'"_gbk).RecordCount(), 1);
  Recordset filter = db.Open("select * from filterstring");
  // ASSERT so the field reads below never run on an empty set.
  ASSERT_EQ(filter.RecordCount(), 1);
  EXPECT_EQ(filter["filter"].AsString(), "代开 发票"_gbk);
  EXPECT_TRUE(filter["isvalid"].AsBool());
  // No news rows are shipped.
  EXPECT_TRUE(db.Open("select * from newstab").IsEmpty());
}

}  // namespace
