// The start-up purge's checks: a collector started again and again in a day finds
// nothing due at most starts, and then deletes nothing and reads no archive; where
// something is due, the purge deletes exactly what its statements delete.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "collector/app/collector_startup.h"
#include "common/store/fulltext_schema.h"
#include "common/store/purge_due.h"
#include "tests/collector/collector_fixture.h"

namespace {

class PurgeDue : public CollectorTest {
 protected:
  void SetUp() override {
    CollectorTest::SetUp();
    if (IsSkipped()) return;
    db->Execute("delete from clstab");
    db->Execute("insert into clstab(clsid,cls,iord) values(1,'c',1)");
    AddKeyword("甲"_gbk);
    AddKeyword("Market");
  }
  // The statements the purge ran that change rows.
  std::vector<std::string> PurgeWrites() {
    std::vector<std::string> writes;
    db->SetStatementObserver([&](std::string_view sql) {
      const std::string s(sql);
      if (s.rfind("delete", 0) == 0) writes.push_back(s);
    });
    PurgeOldItems(*db, 15);
    db->SetStatementObserver(nullptr);
    return writes;
  }
  // What the purge's own delete of items of no enabled keyword would take.
  int OrphanedByTheStatement() {
    return Count("keyword not in (select keyword from keystrings where isvalid=true)");
  }
};

TEST_F(PurgeDue, AStartWithNothingDueDeletesNothing) {
  const std::vector<std::string> tables = db->TableNames();
  if (!db->OnServer())
    ASSERT_NE(std::find(tables.begin(), tables.end(), "newstab_counts"), tables.end()) << "the file keeps counts";
  AddItem("甲"_gbk, "今天", "http://a/1");
  AddItem("market", "in another case", "http://a/2");  // the keyword compares ignoring case
  AddItem("甲"_gbk, "十四天前", "http://a/3", "新闻"_gbk, DateTime::FromParts(2026, 11, 28, 12, 0, 0));
  EXPECT_FALSE(ExpiredItemsDue(*db, "newstab", 15));
  EXPECT_FALSE(ExpiredItemsDue(*db, "blogstab", 15));
  EXPECT_FALSE(OrphanedItemsDue(*db));
  // The keyword table's own tidying is a statement on a few rows; no item is read.
  for (const std::string& s : PurgeWrites()) EXPECT_EQ(s.find("newstab"), std::string::npos) << s;
  EXPECT_EQ(Count(), 3);
}

// Each case: items and keywords that make one delete due (or not); the check says
// so exactly where the statement would delete a row, and the purge leaves the rows
// the statements leave.
TEST_F(PurgeDue, TheChecksSayDueExactlyWhereTheStatementsDelete) {
  struct Case {
    const char* what;
    std::string keyword;  // of the one item added
    const char* setup;    // run before the checks; may be empty
    bool orphaned;
  };
  const std::vector<Case> cases = {
      {"an enabled keyword", "甲"_gbk, "", false},
      {"the keyword in another case", "MARKET", "", false},
      {"a keyword switched off", "甲"_gbk, "update keystrings set isvalid=false where keyword='甲'", true},
      {"a keyword deleted", "甲"_gbk, "delete from keystrings where keyword='甲'", true},
      {"a keyword of a deleted category", "甲"_gbk, "update keystrings set clsid=99 where keyword='甲'", true},
      {"a keyword never there", "乙"_gbk, "", true},
      {"an item without keyword", "", "update newstab set keyword=null", false},
      {"a keyword without text among the enabled", "乙"_gbk, "insert into keystrings(keyword,clsid,isvalid,source) values(null,1,true,'x')", false},
  };
  // On a file the kept counts take an item in with the writer's next batch: each case
  // with the item just written (pending) and taken in.
  for (const bool takenIn : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (takenIn ? ", taken in" : ", pending"));
      db->Execute("delete from newstab");
      db->Execute("delete from keystrings");
      AddKeyword("甲"_gbk);
      AddKeyword("Market");
      AddItem(c.keyword, "t", "http://a/1");
      if (takenIn) IndexAllPendingItems(*db);
      if (*c.setup) db->Execute(Utf8ToGbk(c.setup));
      db->Execute("delete from keystrings where clsid not in (select clsid from clstab)");  // the purge's step before
      EXPECT_EQ(OrphanedByTheStatement() > 0, c.orphaned);
      EXPECT_EQ(OrphanedItemsDue(*db), c.orphaned);
      PurgeOldItems(*db, 15);
      EXPECT_EQ(Count(), c.orphaned ? 0 : 1);
    }
}

TEST_F(PurgeDue, AnExpiredItemIsDueAndGoes) {
  AddItem("甲"_gbk, "新", "http://a/1");
  AddItem("甲"_gbk, "旧", "http://a/2", "新闻"_gbk, DateTime::FromParts(2026, 11, 26, 11, 0, 0));
  EXPECT_TRUE(ExpiredItemsDue(*db, "newstab", 15));
  const std::vector<std::string> writes = PurgeWrites();
  EXPECT_TRUE(std::any_of(writes.begin(), writes.end(), [](const std::string& s) { return s.find("dtime<now-15") != std::string::npos; }));
  EXPECT_EQ(Column("url"), std::vector<std::string>{"http://a/1"});
  EXPECT_FALSE(ExpiredItemsDue(*db, "newstab", 15));
}

}  // namespace
