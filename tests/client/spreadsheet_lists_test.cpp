// Export and import of the lists over a real database in a temporary program folder.
#include <gtest/gtest.h>

#include <optional>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include "client/app/prompts.h"
#include "client/spreadsheet/enabled_state.h"
#include "client/spreadsheet/list_definitions.h"
#include "client/spreadsheet/list_transfer.h"
#include "client/spreadsheet/workbook_reader.h"
#include "client/spreadsheet/workbook_writer.h"
#include "common/core/gbk.h"
#include "tests/support/real_fixtures.h"
#include "common/store/connection.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/pg_session.h"
#include "tests/support/temp_program_folder.h"

namespace {

namespace fs = std::filesystem;

// Every column of every row is written as text followed by "|", with "\n" ending each row. Two
// rows of name and order give "a|7|\nb|8|\n", and no rows give an empty string.
std::string All(Connection& db, const std::string& sql) {
  std::string out;
  for (Recordset rs = db.Open(sql); !rs.Eof(); rs.Next()) {
    for (int i = 0; i < rs.FieldCount(); ++i) out += rs.FieldAt(i).AsString() + "|";
    out += "\n";
  }
  return out;
}

int Count(Connection& db, const std::string& table) {
  const Value n = db.Scalar("select count(*) from " + table);
  // The scalar is wrapped in a Field only so it can be read with AsInt.
  return Field(&n, false).AsInt();
}

class ListsTest : public ::testing::Test {
 protected:
  // When OpenTestStore returns null the test is skipped with the cluster's reason, before any
  // table is touched.
  void SetUp() override {
    db_ = OpenTestStore(folder_);
    if (!db_) GTEST_SKIP() << PgCluster::SkipReason();
    // Start from empty lists (the shipped rows aside from the settings).
    for (const char* table : {"keystrings", "clstab", "weblink", "websource", "webgroup", "orderpage", "ordertop",
                              "filterstring", "favorpage", "favorcls", "searchsource"})
      db_->Execute(std::string("delete from ") + table);
  }
  // Clearing the responder keeps one test's lambda, with its captured locals, from answering
  // another test's prompts.
  void TearDown() override { SetPromptResponder({}); }

  std::string File(const std::string& name) const { return folder_.Path() + name; }
  // Writes a sheet with these labels and rows.
  std::string Sheet(const std::string& name, TextTable table) const {
    // Input files come from the same writer the export uses, placed in the temporary program
    // folder.
    const std::string path = File(name);
    WriteWorkbook(path, table);
    return path;
  }

  TempProgramFolder folder_;
  std::unique_ptr<Connection> db_;
};

// Every list gets at least one row, with text that tests quoting and splitting: a comma in a
// source, a doubled single quote, spaces inside a keyword and a filter word, and a search URL with
// placeholders and &. Parent rows go first, since LastInsertId supplies the category, column and
// folder ids of the rows after them. Sources cover depths 2, 1 and 0. Lists with a state hold both
// an enabled and a disabled row.
void Seed(Connection& db) {
  db.Execute("insert into clstab(cls,iord) values('财经"_gbk + "',3)");
  const std::string clsid = std::to_string(db.LastInsertId());
  db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values('股市 上涨"_gbk + "'," + clsid +
             ",true,'系统内置,默认"_gbk + "')");
  db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values('O''Neil'," + clsid + ",false,'')");
  db.Execute("insert into weblink(webname,website) values('新浪"_gbk + "','http://www.sina.com.cn')");
  db.Execute("insert into weblink(webname,website) values('例子','http://example.com/')"_gbk);
  db.Execute("insert into webgroup(groupname) values('默认')"_gbk);
  db.Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values('深','http://a.cn/','新闻',2,'默认',true)"_gbk);
  db.Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values('快','http://b.cn/','论坛',1,'默认',false)"_gbk);
  db.Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values('极','http://c.cn/','新闻',0,'默认',true)"_gbk);
  db.Execute("insert into ordertop(topname,iord) values('要闻',2)"_gbk);
  const std::string top = std::to_string(db.LastInsertId());
  db.Execute("insert into orderpage(webname,website,cjfs,topid,isvalid) values('首页','http://p.cn/','快速采集',"_gbk +
             top + ",true)");
  db.Execute("insert into orderpage(webname,website,cjfs,topid,isvalid) values('次页','http://q.cn/','极速采集',"_gbk +
             top + ",false)");
  db.Execute("insert into filterstring(filter,isvalid) values('代开 发票',true)"_gbk);
  db.Execute("insert into filterstring(filter,isvalid) values('广告',false)"_gbk);
  db.Execute("insert into favorcls(clsname) values('默认分类')"_gbk);
  const std::string fav = std::to_string(db.LastInsertId());
  db.Execute("insert into favorpage(clsid,pagetitle,pageurl) values(" + fav + ",'一篇','http://f.cn/1')"_gbk);
  db.Execute("insert into searchsource(webname,searchurl,kwcode,newstype,isvalid) values('搜一','http://s.cn/?q={keyword}&p={page}','GBK','论坛',true)"_gbk);
  db.Execute("insert into searchsource(webname,searchurl,kwcode,newstype,isvalid) values('搜二','https://t.cn/Rss?Q={keyword}','UTF-8','新闻',false)"_gbk);
}

// The tables each list lives in, emptied before the import back.
const std::map<ListKind, std::vector<std::string>> kTables = {
    {ListKind::Keywords, {"keystrings", "clstab"}},
    {ListKind::Links, {"weblink"}},
    {ListKind::Sources, {"websource", "webgroup"}},
    {ListKind::Subscriptions, {"orderpage", "ordertop"}},
    {ListKind::Filters, {"filterstring"}},
    {ListKind::Favourites, {"favorpage", "favorcls"}},
    {ListKind::SearchSources, {"searchsource"}},
};

// For each type and list, the export is compared with the list's own query, the list's tables are
// emptied, and the file is imported; every row must be added and the query must give the same rows
// again. A second import of the same file must add none and skip every row, so duplicates are
// detected for each list and type. kTables is ordered by ListKind, so the lists run in enum order.
TEST_F(ListsTest, EveryListRoundTripsThroughEachFileTypeAndASecondImportSkipsEveryRow) {
  Seed(*db_);
  // Three types times seven lists make twenty-one rounds; each type reuses one file name, so every
  // round overwrites the previous file of that type.
  for (const char* type : {".xls", ".xlsx", ".csv"})
  for (const auto& [kind, tables] : kTables) {
    SCOPED_TRACE(type + std::to_string(static_cast<int>(kind)));
    const ListDefinition& def = DefinitionOf(kind);
    const TextTable before = QueryTable(*db_, def.exportQuery);
    ASSERT_FALSE(before.rows.empty());
    const std::string path = File(std::string("list") + type);
    ExportListToFile(*db_, kind, path);
    // The file is read back by the export's own labels, so labels and cell text must pass through
    // the writer and the reader unchanged.
    EXPECT_EQ(ReadWorksheetColumns(path, "Sheet1", before.labels).rows, before.rows);

    // Parent tables are emptied too, so the import must create categories, groups, columns and
    // folders again for the comparison below to hold.
    for (const auto& t : tables) db_->Execute("delete from " + t);
    const ImportOutcome first = ImportListFromFile(*db_, kind, path);
    EXPECT_TRUE(first.opened);
    EXPECT_TRUE(first.error.empty()) << GbkToUtf8(first.error);
    EXPECT_EQ(first.added, static_cast<int>(before.rows.size()));
    EXPECT_EQ(ImportMessage(kind, first), def.importDoneNone);
    EXPECT_EQ(QueryTable(*db_, def.exportQuery).rows, before.rows);

    const ImportOutcome again = ImportListFromFile(*db_, kind, path);
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.skipped.size(), before.rows.size());
    // rfind at position 0 tests that the message starts with the skipped-rows text; the skipped
    // names follow it.
    EXPECT_EQ(ImportMessage(kind, again).rfind(def.importDoneSkipped, 0), 0u);
    EXPECT_EQ(QueryTable(*db_, def.exportQuery).rows, before.rows);
  }
}

// These are sample workbooks written by other programs; the cases using them are added only where
// the folder exists.
const std::string kReal = RealFixturesDir();

// Every refused file is tried with all seven lists. The file must not count as opened, the message
// must begin with the list's unreadable text followed by the reason, and no table of the list may
// gain a row.
TEST_F(ListsTest, RefusedFilesStoreNothingAndTheMessageSaysWhy) {
  // These labels match no list's columns, so each import fails to find its columns.
  const std::string others = Sheet("others.xls", {{"甲"_gbk, "乙"_gbk}, {{"1", "2"}}});
  // This is a plain text file under an .xls name; the block below closes it before the imports
  // read it.
  const std::string text = File("notes.xls");
  { std::ofstream(text) << "plain text"; }
  struct Case {
    std::string path;
    std::string reason;   // what follows the list's message for an unreadable file
  };
  std::vector<Case> cases = {{others, "找不到列"_gbk}, {text, NotASpreadsheetText()}};
  if (fs::exists(kReal)) {
    cases.push_back({kReal + "calc-written.xls", "找不到列"_gbk});
    cases.push_back({kReal + "excel-unicode-sheet1.xls", "找不到列"_gbk});
    cases.push_back({kReal + "xls/x07-poi-35897-type4-cryptoapi-pwd.xls", PasswordProtectedText()});
    cases.push_back({kReal + "xls/x08-xlrd-corrupted-error.xls", DamagedFileText()});
  }
  for (const Case& c : cases) {
    for (const auto& [kind, tables] : kTables) {
      SCOPED_TRACE(c.path + " " + std::to_string(static_cast<int>(kind)));
      const ImportOutcome outcome = ImportListFromFile(*db_, kind, c.path);
      EXPECT_FALSE(outcome.opened);
      EXPECT_EQ(ImportMessage(kind, outcome).rfind(DefinitionOf(kind).unreadable + c.reason, 0), 0u)
          << GbkToUtf8(ImportMessage(kind, outcome));
      // SetUp emptied every list table, so a count of zero shows the refused import stored
      // nothing.
      for (const auto& t : tables) EXPECT_EQ(Count(*db_, t), 0) << t;
    }
  }
}

// Tracing the rows: 新一 is new and gets order 8, one past the existing 7. " 旧 " is trimmed and
// matches 旧. 新二 has an unknown state, so neither its keyword nor its category is stored. 丁 has no
// category and is dropped without a word in the message. The second 甲 is a duplicate and is
// skipped. That leaves two rows added.
TEST_F(ListsTest, KeywordsCreateMissingCategoriesWithTheNextOrderNumbers) {
  db_->Execute("insert into clstab(cls,iord) values('旧',7)"_gbk);
  const std::string path = Sheet("k.xls", {{"分类栏目"_gbk, "关键词"_gbk, "采集来源"_gbk, "启用状态"_gbk},
                                           {{"新一"_gbk, "甲"_gbk, "系统内置"_gbk, "启用"_gbk},
                                            {" 旧 "_gbk, "乙"_gbk, "", "未启用"_gbk},
                                            {"新二"_gbk, "丙"_gbk, "", "随便"_gbk},
                                            {"", "丁"_gbk, "", ""},
                                            {"新一"_gbk, "甲"_gbk, "", ""}}});
  const ImportOutcome outcome = ImportListFromFile(*db_, ListKind::Keywords, path);
  // A state word not known is reported, not guessed: that row is not stored.
  EXPECT_EQ(outcome.added, 2);
  // Skipped names follow the done text after a colon; unrecognised rows follow on a new line as
  // name(word).
  EXPECT_EQ(ImportMessage(ListKind::Keywords, outcome),
            "导入关键词完成，以下关键词因为已经存在而放弃导入:甲\n以下行的启用状态无法识别，没有导入:丙(随便)"_gbk);
  EXPECT_EQ(All(*db_, "select cls,iord from clstab order by iord"), "旧|7|\n新一|8|\n"_gbk);
  // An empty source cell is stored empty, and isvalid reads back as 1 or 0.
  EXPECT_EQ(All(*db_, "select b.cls,a.keyword,a.source,a.isvalid from keystrings a,clstab b where a.clsid=b.clsid order by a.id"),
            "新一|甲|系统内置|1|\n旧|乙||0|\n"_gbk);
}

// Words in Chinese or English, in any letter case and with spaces around them, plus 1, 0 and check
// marks, give a state. An empty cell means enabled. Anything else gives nullopt, so the caller
// reports the row instead of guessing. The words are passed as GBK, as cells are.
TEST_F(ListsTest, EnabledStateWordsAsPeopleWriteThem) {
  const struct {
    const char* word;
    std::optional<bool> state;
  } cases[] = {{"启用", true},  {"未启用", false}, {"停用", false}, {"否", false}, {"是", true},   {" 禁用 ", false},
               {"无效", false}, {"有效", true},   {"YES", true},  {"No", false}, {"TRUE", true}, {"false", false},
               {"1", true},     {"0", false},    {"Enabled", true}, {"DISABLED", false}, {"√", true}, {"×", false},
               {"", true},      {"随便", std::nullopt}, {"2", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ReadEnabledState(Utf8ToGbk(c.word)), c.state) << c.word;
}

// With 2000 skipped names the message lists the first twenty and then the total, not the
// remainder: ",k20 等 2000 个" shows k20 is the last listed, and k21 must not appear.
TEST_F(ListsTest, ALongListOfSkippedNamesStopsAtTwentyAndCountsTheRest) {
  ImportOutcome outcome;
  outcome.opened = true;
  for (int i = 1; i <= 2000; ++i) outcome.skipped.push_back("k" + std::to_string(i));
  const std::string message = ImportMessage(ListKind::Filters, outcome);
  EXPECT_NE(message.find(",k20 等 2000 个"_gbk), std::string::npos) << GbkToUtf8(message);
  EXPECT_EQ(message.find("k21"), std::string::npos);
}

// Collection modes map to depths: 深度采集 to 2, 极速采集 to 0, and an unknown word to 1, which the export
// writes as 快速采集. Group names are trimmed, so " 财经 " and "财经" make one group. An empty group name
// is stored empty and creates no group, and an empty state cell means enabled.
TEST_F(ListsTest, SourcesMapTheCollectionModeAndCreateTheirGroups) {
  const std::string path = Sheet("s.xls", {{"网站名"_gbk, "网址"_gbk, "分类栏目"_gbk, "采集方式"_gbk, "分组名"_gbk, "是否启用"_gbk},
                                           {{"深"_gbk, "http://a.cn/", "新闻"_gbk, "深度采集"_gbk, " 财经 "_gbk, "启用"_gbk},
                                            {"极"_gbk, "http://b.cn/", "新闻"_gbk, "极速采集"_gbk, "", "未启用"_gbk},
                                            {"其他"_gbk, "http://c.cn/", "论坛"_gbk, "别的"_gbk, "财经"_gbk, ""}}});
  const ImportOutcome outcome = ImportListFromFile(*db_, ListKind::Sources, path);
  EXPECT_EQ(outcome.added, 3);
  EXPECT_EQ(All(*db_, "select webname,idepth,groupname,isvalid from websource order by id"),
            "深|2|财经|1|\n极|0||0|\n其他|1|财经|1|\n"_gbk);
  // One group, named as its sources name it.
  EXPECT_EQ(All(*db_, "select groupname from webgroup"), "财经|\n"_gbk);
  const TextTable exported = QueryTable(*db_, DefinitionOf(ListKind::Sources).exportQuery);
  ASSERT_EQ(exported.rows.size(), 3u);
  EXPECT_EQ(exported.rows[0][3], "深度采集"_gbk);
  EXPECT_EQ(exported.rows[1][3], "极速采集"_gbk);
  EXPECT_EQ(exported.rows[2][3], "快速采集"_gbk);
}

// An empty column cell takes the column of the row before it, so 二 lands under 体育. The first row
// has no row before it and gets topid 0, which the left join shows with an empty name. New columns
// get orders 2 and 3 in the order they are first met.
TEST_F(ListsTest, SubscriptionsKeepThePreviousRowsColumnWhenTheCellIsEmpty) {
  const std::string path = Sheet("o.xls", {{"网页名"_gbk, "网址"_gbk, "栏目名称"_gbk, "采集方式"_gbk, "是否启用"_gbk},
                                           {{"无栏目"_gbk, "http://0.cn/", "", "快速采集"_gbk, ""},
                                            {"一"_gbk, "http://1.cn/", "体育"_gbk, "快速采集"_gbk, ""},
                                            {"二"_gbk, "http://2.cn/", "", "极速采集"_gbk, "未启用"_gbk},
                                            {"三"_gbk, "http://3.cn/", "科技"_gbk, "快速采集"_gbk, ""}}});
  ASSERT_EQ(ImportListFromFile(*db_, ListKind::Subscriptions, path).added, 4);
  // Looks up the generated id of a column by name, reading the first row returned.
  auto Id = [&](const std::string& column) {
    return db_->Open("select id from ordertop where topname=" + Q(column))["id"].AsString();
  };
  EXPECT_EQ(All(*db_, "select topname,iord from ordertop order by id"), "体育|2|\n科技|3|\n"_gbk);
  EXPECT_EQ(All(*db_, "select o.webname,o.topid,t.topname,o.cjfs,o.isvalid from orderpage o left join ordertop t "
                     "on t.id=o.topid order by o.id"),
            "无栏目|0||快速采集|1|\n一|"_gbk + Id("体育"_gbk) + "|体育|快速采集|1|\n二|"_gbk + Id("体育"_gbk) +
                "|体育|极速采集|0|\n三|"_gbk + Id("科技"_gbk) + "|科技|快速采集|1|\n"_gbk);
}

TEST_F(ListsTest, FilterWordsAndFavouritesFollowTheirOwnRules) {
  const std::string words = Sheet("f.xls", {{"过滤词"_gbk, "启用状态"_gbk}, {{"", "启用"_gbk}, {"广告"_gbk, "未启用"_gbk}}});
  // An empty filter word is still stored with its state, and 广告 is stored disabled.
  EXPECT_EQ(ImportListFromFile(*db_, ListKind::Filters, words).added, 2);
  EXPECT_EQ(All(*db_, "select filter,isvalid from filterstring order by id"), "|1|\n广告|0|\n"_gbk);

  db_->Execute("insert into favorcls(clsname) values('旧夹')"_gbk);
  db_->Execute("insert into favorpage(clsid,pagetitle,pageurl) values(" + std::to_string(db_->LastInsertId()) +
               ",'有了','http://x.cn/')"_gbk);
  const std::string favs = Sheet("v.xls", {{"收藏夹"_gbk, "名称"_gbk, "网址"_gbk},
                                           {{"", "无夹"_gbk, "http://y.cn/"},
                                            {"新夹"_gbk, " 重复 "_gbk, " http://x.cn/ "},
                                            {"新夹"_gbk, "新页"_gbk, "http://z.cn/"}}});
  // A row with no folder is dropped without mention. A page whose trimmed address is already
  // stored is skipped and named by its trimmed title. 新夹 is created once, for the one new page.
  const ImportOutcome outcome = ImportListFromFile(*db_, ListKind::Favourites, favs);
  EXPECT_EQ(outcome.added, 1);
  EXPECT_EQ(ImportMessage(ListKind::Favourites, outcome),
            "导入收藏夹完成，以下页面因为已经网址已存在于收藏夹中而放弃导入:重复"_gbk);
  // The existing page stays in 旧夹, and only the new page is filed under 新夹.
  EXPECT_EQ(All(*db_, "select clsname,pagetitle,pageurl from clsfavorpage order by id"),
            "旧夹|有了|http://x.cn/|\n新夹|新页|http://z.cn/|\n"_gbk);
}

TEST_F(ListsTest, RowsStoredBeforeAnErrorStayStored) {
  // A trigger that refuses the row "bad", in each engine's own words.
  if (db_->OnServer()) {
    // The trigger is written in each engine's own syntax: on the server through an administrator
    // session, on SQLite through the raw handle.
    ASSERT_TRUE(RunAsAdministrator(StoreLocationIn(folder_.Path()).server,
                                   "CREATE FUNCTION refuse_bad() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                   "IF NEW.webname = 'bad' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$; "
                                   "CREATE TRIGGER refuse BEFORE INSERT ON weblink FOR EACH ROW EXECUTE FUNCTION refuse_bad()"));
  } else {
    ASSERT_EQ(sqlite3_exec(db_->Handle(),
                           "create trigger refuse before insert on weblink when new.webname='bad' "
                           "begin select raise(abort,'refused'); end",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  const std::string path = Sheet("l.xls", {{"网站名"_gbk, "网址"_gbk},
                                           {{"good", "http://g.cn/"}, {"bad", "http://b.cn/"}, {"late", "http://l.cn/"}}});
  // The second row hits the trigger. "good" before it stays stored and "late" after it is not
  // stored. The file still counts as opened, and the message starts with the error text rather
  // than the done text.
  const ImportOutcome outcome = ImportListFromFile(*db_, ListKind::Links, path);
  EXPECT_TRUE(outcome.opened);
  EXPECT_EQ(outcome.added, 1);
  EXPECT_EQ(ImportMessage(ListKind::Links, outcome).rfind("导入常用网站出错:"_gbk, 0), 0u);
  EXPECT_EQ(All(*db_, "select webname from weblink"), "good|\n");
}

TEST_F(ListsTest, ExportingOverAnExistingFileAsksFirst) {
  // The save prompt carries no overwrite question of its own; the list asks its own yes-or-no
  // question instead. Declined, the 7-byte "keep me" file stays as it was. Accepted, a third
  // prompt reports the path and the file holds both seeded links.
  Seed(*db_);
  const std::string path = File("there.xls");
  { std::ofstream(path) << "keep me"; }
  std::vector<PromptRequest> asked;
  bool overwrite = false;
  SetPromptResponder([&](const PromptRequest& r) {
    asked.push_back(r);
    PromptReply reply;
    if (r.kind == PromptKind::SaveFile) reply.value = path;
    if (r.kind == PromptKind::YesNo) reply.accepted = overwrite;
    return reply;
  });
  ExportList(nullptr, *db_, ListKind::Links);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].caption, "导出常用网址保存为..."_gbk);
  EXPECT_FALSE(asked[0].confirmOverwrite);   // one question about replacing, the list's own
  EXPECT_EQ(asked[1].text, "该文件已经存在，要覆盖吗？"_gbk);
  EXPECT_EQ(asked[1].caption, "询问"_gbk);
  EXPECT_EQ(fs::file_size(path), 7u);

  asked.clear();
  overwrite = true;
  ExportList(nullptr, *db_, ListKind::Links);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[2].text, "导出常用网站完成，保存在文件:"_gbk + path);
  EXPECT_EQ(ReadWorksheetColumns(path, "Sheet1", {"网站名"_gbk}).rows.size(), 2u);
}

// LibreOffice, when installed, reads our export and writes a workbook we import.
TEST_F(ListsTest, LibreOfficeReadsOurExportAndWritesWhatWeImport) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  Seed(*db_);
  const std::string xls = File("links.xls");
  ExportListToFile(*db_, ListKind::Links, xls);
  // HOME points at the temporary folder so soffice keeps its profile there. The filter options
  // choose comma (44) and double quote (34) as separator and delimiter, followed by the output
  // character set.
  const std::string convert = "cd " + folder_.Path() +
                              " && HOME=" + folder_.Path() +
                              " soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' links.xls"
                              " >/dev/null 2>&1";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  std::ifstream csv(File("links.csv"));
  const std::string text((std::istreambuf_iterator<char>(csv)), std::istreambuf_iterator<char>());
  // The names, stored as GBK, come back as UTF-8 text in the converted CSV, so the .xls holds them
  // in a form Calc reads correctly.
  EXPECT_EQ(text, "网站名,网址\n新浪,http://www.sina.com.cn\n例子,http://example.com/\n");

  // Our .xlsx, opened by Calc, holds the same cells.
  fs::create_directories(File("x"));
  ExportListToFile(*db_, ListKind::Links, File("x/links.xlsx"));
  const std::string fromXlsx = "cd " + folder_.Path() + "x && HOME=" + folder_.Path() +
                               " soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' links.xlsx"
                               " >/dev/null 2>&1";
  ASSERT_EQ(std::system(fromXlsx.c_str()), 0);
  std::ifstream xlsxCsv(File("x/links.csv"));
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(xlsxCsv)), std::istreambuf_iterator<char>()), text);

  // As Calc sees the formatting: the sheet's name, bold labels, 13-point text, medium black borders.
  const std::string flat = "cd " + folder_.Path() + " && HOME=" + folder_.Path() +
                           " soffice --headless --convert-to fods links.xls >/dev/null 2>&1";
  ASSERT_EQ(std::system(flat.c_str()), 0);
  std::ifstream fods(File("links.fods"));
  const std::string xml((std::istreambuf_iterator<char>(fods)), std::istreambuf_iterator<char>());
  // These attribute strings are as they appear in Calc's flat XML; 1.76pt is the width it gives a
  // medium border.
  for (const char* mark : {"table:name=\"Sheet1\"", "fo:font-weight=\"bold\"", "fo:font-size=\"13pt\"",
                           "fo:border=\"1.76pt solid #000000\""})
    EXPECT_NE(xml.find(mark), std::string::npos) << mark;

  // Calc names the sheet of a converted CSV after the file: Sheet1.csv gives "Sheet1".
  fs::create_directories(File("calc"));
  { std::ofstream(File("calc/Sheet1.csv")) << "网站名,网址\n人民网,http://www.people.com.cn/\n新浪,http://www.sina.com.cn\n"; }
  const std::string back = "cd " + folder_.Path() + "calc && HOME=" + folder_.Path() +
                           " soffice --headless --infilter='CSV:44,34,76,1' --convert-to 'xls:MS Excel 97' Sheet1.csv"
                           " >/dev/null 2>&1";
  ASSERT_EQ(std::system(back.c_str()), 0);
  // 新浪 was already stored by Seed, so only 人民网 is added and 新浪 is named as skipped.
  const ImportOutcome outcome = ImportListFromFile(*db_, ListKind::Links, File("calc/Sheet1.xls"));
  EXPECT_EQ(outcome.added, 1);
  EXPECT_EQ(ImportMessage(ListKind::Links, outcome),
            "导入常用网站完成，以下网站名它们的网址已存在，放弃导入:新浪"_gbk);

  // The same sheet written by Calc as .xlsx: both links are known by now.
  const std::string toXlsx = "cd " + folder_.Path() + "calc && HOME=" + folder_.Path() +
                             " soffice --headless --infilter='CSV:44,34,76,1' --convert-to 'xlsx:Calc MS Excel 2007 XML'"
                             " Sheet1.csv >/dev/null 2>&1";
  ASSERT_EQ(std::system(toXlsx.c_str()), 0);
  // After the first import both links exist, and the message names them in sheet order.
  const ImportOutcome again = ImportListFromFile(*db_, ListKind::Links, File("calc/Sheet1.xlsx"));
  EXPECT_EQ(again.added, 0);
  EXPECT_EQ(ImportMessage(ListKind::Links, again),
            "导入常用网站完成，以下网站名它们的网址已存在，放弃导入:人民网,新浪"_gbk);
}

// A spreadsheet program opening our files finds no formula in them, even where a
// collected name begins like one.
TEST_F(ListsTest, LibreOfficeFindsNoFormulaInOurFiles) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  // Names begin with = or @ as formulas would, and the third row puts one in the address column
  // too.
  db_->Execute("insert into weblink(webname,website) values('=1+1','http://a.example/')");
  db_->Execute("insert into weblink(webname,website) values('=HYPERLINK(\"http://e.example/\",\"x\")','http://b.example/')");
  db_->Execute("insert into weblink(webname,website) values('@SUM(1,2)','=2+2')");
  for (const std::string type : {"xls", "xlsx", "csv"}) {
    SCOPED_TRACE(type);
    fs::create_directories(File(type));
    ExportListToFile(*db_, ListKind::Links, File(type + "/links." + type));
    // The CSV needs the same filter options on input so Calc splits it into cells as written; the
    // workbooks are opened by their type.
    const std::string filter = type == "csv" ? " --infilter='CSV:44,34,76,1'" : "";
    const std::string convert = "cd " + File(type) + " && HOME=" + folder_.Path() + " soffice --headless" + filter +
                                " --convert-to fods links." + type + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    std::ifstream fods(File(type + "/links.fods"));
    const std::string xml((std::istreambuf_iterator<char>(fods)), std::istreambuf_iterator<char>());
    // The first address must appear in the output, so an empty conversion cannot pass the formula
    // check below.
    ASSERT_NE(xml.find("http://a.example/"), std::string::npos);
    EXPECT_EQ(xml.find("table:formula"), std::string::npos);
  }
}

}  // namespace
