// Deleting in batches: the same rows as one delete statement, and the file's write
// lock free for another connection between two batches.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "common/store/batched_delete.h"
#include "common/store/connection.h"
#include "common/store/write_transaction.h"
#include "tests/support/temp_program_folder.h"

namespace {

class BatchedDelete : public ::testing::Test {
 protected:
  void Fill(int rows) {
    WriteTransaction fill(db);
    for (int i = 0; i < rows; ++i) {
      db.Execute("insert into newstab(keyword,title,dtime,newstype) values('" + std::string(i % 3 ? "keep" : "gone") +
                 "','t" + std::to_string(i) + "',#2026-12-01#,'x')");
    }
    fill.Commit();
  }
  int Count(const std::string& where) {
    return db.Open("select count(1) as n from newstab where " + where)["n"].AsInt();
  }

  TempProgramFolder folder;
  Connection db{folder.DbPath()};
};

TEST_F(BatchedDelete, DeletesExactlyTheRowsOfOneStatement) {
  struct Case {
    int rows, batch;
  };
  // Fewer rows than a batch, an exact multiple of the batch, a remainder, nothing to delete.
  for (const Case c : {Case{30, 100}, Case{300, 10}, Case{301, 7}, Case{0, 5}}) {
    db.Execute("delete from newstab");
    Fill(c.rows);
    const int gone = Count("keyword='gone'"), kept = Count("keyword='keep'");
    EXPECT_EQ(DeleteInBatches(db, "newstab", "keyword='gone'", c.batch), gone) << c.rows << "/" << c.batch;
    EXPECT_EQ(Count("keyword='gone'"), 0);
    EXPECT_EQ(Count("1=1"), kept);
  }
}

TEST_F(BatchedDelete, AnotherWriterFindsTheLockFreeBetweenBatches) {
  Fill(90);
  Connection other(folder.DbPath());
  sqlite3_busy_timeout(other.Handle(), 0);  // no waiting: the lock is either free or not
  int batches = 0, othersWrites = 0;
  db.SetStatementObserver([&](std::string_view sql) {
    if (sql.rfind("delete", 0) != 0) return;
    if (++batches > 1) {
      other.Execute("update newstab set zt=1 where keyword='keep'");
      ++othersWrites;
    }
  });
  DeleteInBatches(db, "newstab", "keyword='gone'", 10);
  db.SetStatementObserver(nullptr);
  EXPECT_EQ(batches, 4);  // 30 rows: three full batches and an empty one
  EXPECT_EQ(othersWrites, 3);
  EXPECT_EQ(Count("zt=1"), 60);
}

TEST_F(BatchedDelete, AnUncommittedWriteTransactionLeavesNothing) {
  Fill(3);
  {
    WriteTransaction t(db);
    db.Execute("delete from newstab");
  }
  EXPECT_EQ(Count("1=1"), 3);
}

// The oldest thousand of a larger table (what each start's purge takes) carry on the
// index's merges under way; a tenth or more of what is left merges the whole index.
TEST_F(BatchedDelete, TheWholeIndexIsMergedOnlyAfterADeleteOfAGoodShare) {
  struct Case {
    long long deleted, left;
    bool whole;
  } cases[] = {{999, 0, false}, {1000, 10000, true}, {1000, 10001, false}, {1400, 1000000, false},
               {33000, 1000000, false}, {100000, 1000000, true}, {600000, 400000, true}};
  for (const Case& c : cases) EXPECT_EQ(MergeWholeIndexAfter(c.deleted, c.left), c.whole) << c.deleted << "/" << c.left;

  Fill(12000);  // 4,000 of them "gone"
  std::vector<std::string> merges;
  db.SetStatementObserver([&](std::string_view sql) {
    if (sql.find("'merge'") != std::string_view::npos) merges.emplace_back(sql);
  });
  const int cut = db.Open("select min(id) as n from newstab")["n"].AsInt() + 1499;  // 1,000 "keep" rows up to it
  EXPECT_EQ(DeleteInBatches(db, "newstab", "keyword='keep' and id<=" + std::to_string(cut)), 1000);
  ASSERT_FALSE(merges.empty());
  for (const std::string& m : merges) EXPECT_NE(m.find("'merge', 200)"), std::string::npos) << m;
  merges.clear();
  EXPECT_EQ(DeleteInBatches(db, "newstab", "keyword='gone'"), 4000);
  ASSERT_FALSE(merges.empty());
  for (const std::string& m : merges) EXPECT_NE(m.find("'merge', -200)"), std::string::npos) << m;
  db.SetStatementObserver(nullptr);
  sqlite3_exec(db.Handle(), "insert into newstab_fts(newstab_fts) values('integrity-check')", nullptr, nullptr, nullptr);
  EXPECT_EQ(sqlite3_errcode(db.Handle()), SQLITE_OK);
  EXPECT_EQ(Count("1=1"), 7000);
}

}  // namespace
