/*
 * Prepares each page test: it fixes the clock, opens the store of a temporary program folder
 * (skipping the test when none opens), empties the category, keyword, item and subscription
 * tables, and sets the page settings. Helpers insert rows from UTF-8 text converted to GBK, with
 * item times counted back from the fixed clock. They also read back single numbers from queries
 * and the pages written under the folder's image directory.
 */
#pragma once
// A temporary program folder with an empty set of categories, keywords and items,
// and small helpers to add rows and read the written pages back (as UTF-8).
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "client/pages/page_state.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

// One newstab row to insert; the defaults make an unread news item from one hour before FixedNow.
struct ItemSpec {
  std::string keyword;     // UTF-8
  std::string type = "新闻";
  std::string title;       // UTF-8
  // Hours before FixedNow; AddItem subtracts this from the fixed clock to get dtime.
  double hoursAgo = 1;
  std::string source = "src";
  // 0 is unread, 1 is read.
  int zt = 0;
  bool userdefine = false;
  std::string nrzy;
  std::string url = "http://example.com/a";
};

class PagesDb : public ::testing::Test {
 protected:
  static DateTime FixedNow() { return DateTime::FromParts(2026, 5, 10, 12, 0, 1); }

  void SetUp() override {
    SetFixedNow(FixedNow());
    db = OpenTestStore(folder);
    if (!db) GTEST_SKIP() << PgCluster::SkipReason();
    // Empties these tables so each test starts with no rows.
    for (const char* table : {"newstab", "keystrings", "clstab", "blogstab", "OrderPage", "OrderTop"}) {
      db->Execute(std::string("delete from ") + table);
    }
    settings.showStock = false;
    settings.useProxy = true;  // no ticker row
    settings.productName = "Vesko新闻定制"_gbk;
  }
  void TearDown() override {
    db.reset();
    ClearFixedNow();
  }

  // Returns the new category's id, ready for AddKeyword.
  int AddCategory(const std::string& name, int iord = 1) {
    db->Execute("insert into clstab(cls,iord) values(" + Q(Utf8ToGbk(name)) + "," + std::to_string(iord) + ")");
    return static_cast<int>(db->LastInsertId());
  }
  void AddKeyword(const std::string& keyword, int clsid, bool valid = true) {
    db->Execute("insert into keystrings(keyword,clsid,isvalid,source) values(" + Q(Utf8ToGbk(keyword)) + "," +
                std::to_string(clsid) + "," + (valid ? "true" : "false") + ",'" + "系统内置"_gbk + "')");
  }
  // Returns the new row's id.
  std::int64_t AddItem(const ItemSpec& it) {
    db->Execute("insert into newstab(keyword,title,bt,dtime,url,source,zt,newstype,userdefine,nrzy) values(" +
                Q(Utf8ToGbk(it.keyword)) + "," + Q(Utf8ToGbk(it.title)) + "," + Q(Utf8ToGbk(it.title)) + "," +
                JetDate(FixedNow().AddHours(-it.hoursAgo)) + "," + Q(it.url) + "," + Q(Utf8ToGbk(it.source)) + "," +
                std::to_string(it.zt) + "," + Q(Utf8ToGbk(it.type)) + "," + (it.userdefine ? "true" : "false") +
                "," + Q(Utf8ToGbk(it.nrzy)) + ")");
    return db->LastInsertId();
  }
  // `count` items "<prefix>01".. newest first (item 01 is the newest).
  void AddNumbered(const std::string& keyword, const std::string& type, const std::string& prefix, int count) {
    for (int i = 1; i <= count; ++i) {
      ItemSpec it;
      it.keyword = keyword;
      it.type = type;
      // With prefix "n", i = 3 gives "n03" and hoursAgo 3, so higher numbers are older.
      it.title = prefix + (i < 10 ? "0" : "") + std::to_string(i);
      it.hoursAgo = i;
      it.url = "http://example.com/" + it.title;
      AddItem(it);
    }
  }
  // Returns -1 when no row has the id.
  int Zt(std::int64_t id, const char* table = "newstab") {
    Recordset rs = db->Open(std::string("select zt from ") + table + " where id=" + std::to_string(id));
    return rs.Eof() ? -1 : rs["zt"].AsInt();
  }
  int Number(const std::string& sql) {
    Recordset rs = db->Open(sql);
    // Returns 0 when the query returns no row.
    return rs.Eof() ? 0 : rs.FieldAt(0).AsInt();
  }
  std::string RawFile(const std::string& name) {
    // A missing file reads as an empty string.
    std::ifstream in(folder.Path() + "image/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Page(const std::string& name) { return GbkToUtf8(RawFile(name)); }
  bool Exists(const std::string& name) { return std::ifstream(folder.Path() + "image/" + name).good(); }

  static int Occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    // Counts non-overlapping matches: "aaaa" holds "aa" twice.
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
  }
  // The numbered items "<prefix>NN" that appear on the page, in page order.
  static std::vector<int> Numbers(const std::string& page, const std::string& prefix) {
    std::vector<int> out;
    // Each item shows its title in the link text: ">prefixNN".
    const std::string needle = ">" + prefix;
    // Steps one character at a time, and only matches followed by two digits count: ">n03<" gives
    // 3, ">n3x" gives nothing, and ">n123" gives 12.
    for (std::size_t at = page.find(needle); at != std::string::npos; at = page.find(needle, at + 1)) {
      const std::string digits = page.substr(at + needle.size(), 2);
      if (digits.size() == 2 && std::isdigit(static_cast<unsigned char>(digits[0])) &&
          std::isdigit(static_cast<unsigned char>(digits[1]))) {
        out.push_back(std::stoi(digits));
      }
    }
    return out;
  }
  // Inclusive: Range(1, 3) is {1, 2, 3}, and the result is empty when from > to.
  static std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
  }

  TempProgramFolder folder;
  std::unique_ptr<Connection> db;
  // The settings passed to the page builders.
  PageSettings settings;
  PageState state;
};
