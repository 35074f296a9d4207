/*
 * Gives each collector test a temporary program folder whose store has been emptied of items,
 * keywords and filter strings, a fixed clock, and a settings snapshot installed for code that
 * reads Settings(). SetUp skips the test when OpenTestStore returns no connection. Tests that
 * change settings after SetUp must call Apply to reinstall them. TearDown resets the shared pause
 * and monitoring flags and releases the clock, so no test leaks state into the next. The helpers
 * insert keyword and item rows and read counts and columns back.
 */
#pragma once
// A program folder with the shipped database emptied of items and keywords, a
// fixed clock, and the settings snapshot the collector tests start from.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "collector/admission/admission.h"
#include "collector/admission/collector_settings.h"
#include "collector/app/collector_state.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

class CollectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFixedNow(DateTime::FromParts(2026, 12, 12, 12, 0, 0));
    db = OpenTestStore(folder);
    if (!db) GTEST_SKIP() << PgCluster::SkipReason();
    // clstab is not cleared, so AddKeyword can reuse a category left in the shipped database.
    for (const char* table : {"newstab", "keystrings", "filterstring"}) db->Execute(std::string("delete from ") + table);
    settings = CollectorSettings::Defaults();
    settings.programFolder = folder.Path();
    settings.days = 15;
    settings.pageCount = 1;
    settings.multiKey = "只采集一次"_gbk;
    settings.filterList = BuiltInFilterEntry();
    SetCollectorSettings(settings);
    Collector().paused = false;
    Collector().monitoring = false;
  }
  void TearDown() override {
    Collector().paused = false;
    Collector().monitoring = false;
    ClearFixedNow();
  }
  // Installs the snapshot for code that reads Settings().
  void Apply() { SetCollectorSettings(settings); }

  // The keyword is attached to the first category found, and one is created when none exists; the
  // returned row pairs the new id with the keyword text.
  KeywordRow AddKeyword(const std::string& keyword, const std::string& sources = "系统内置"_gbk) {
    // A category that exists, so the start-up purge keeps the keyword.
    if (!db->Scalar("select clsid from clstab").isInteger()) db->Execute("insert into clstab(cls,iord) values('c',1)");
    const Value cls = db->Scalar("select clsid from clstab");
    const std::string clsid = cls.isInteger() ? std::to_string(std::get<std::int64_t>(cls.raw())) : "1";
    db->Execute("insert into keystrings(keyword,clsid,isvalid,source) values(" + Q(keyword) + "," + clsid + ",true," +
                Q(sources) + ")");
    return {static_cast<int>(db->LastInsertId()), keyword};
  }
  void AddItem(const std::string& keyword, const std::string& title, const std::string& url,
               const std::string& newstype = "新闻"_gbk, DateTime time = DateTime::FromParts(2026, 12, 12, 10, 0, 0)) {
    db->Execute("insert into newstab(keyword,title,bt,url,newstype,dtime) values(" + Q(keyword) + "," + Q(title) + "," +
                Q(BareTitle(title)) + "," + Q(url) + "," + Q(newstype) + "," + "#" + FormatDateTimeFull(time) + "#)");
  }
  int Count(const std::string& where = "1=1") {
    const Value v = db->Scalar("select count(*) from newstab where " + where);
    // -1 stands for a count that did not come back as an integer.
    return v.isInteger() ? static_cast<int>(std::get<std::int64_t>(v.raw())) : -1;
  }
  std::vector<std::string> Column(const std::string& column, const std::string& where = "1=1") {
    std::vector<std::string> out;
    // Ordering by id returns the values in insertion order.
    Recordset rs = db->Open("select " + column + " from newstab where " + where + " order by id");
    for (; !rs.Eof(); rs.Next()) out.push_back(rs[column].AsString());
    return out;
  }

  TempProgramFolder folder;
  std::unique_ptr<Connection> db;
  CollectorSettings settings;
};
