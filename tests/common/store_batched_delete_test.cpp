// Deleting in batches: the same rows as one delete statement, and the file's write
// lock free for another connection between two batches.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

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

}  // namespace
