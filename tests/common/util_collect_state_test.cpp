// The collector's state rows for the client: written, replaced, read back by kind.
#include <gtest/gtest.h>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/util/collect_state.h"
#include "tests/support/temp_program_folder.h"

TEST(CollectState, AStateIsReplacedNotAddedAndReadsBackByKind) {
  TempProgramFolder folder;
  Connection db(folder.DbPath());
  CollectState engine{"engine", "BINNS", "fallback", "页面格式已变化，改用通用读取"_gbk};
  engine.lastOk = DateTime::FromParts(2026, 12, 1, 8, 0, 0);
  WriteCollectState(db, engine);
  engine.state = "ok";
  engine.detail = "it's fine";  // a quote in the text
  WriteCollectState(db, engine);
  WriteCollectState(db, {"host", "news.example.com", "failing", "无法访问"_gbk});

  CollectState read;
  ASSERT_TRUE(ReadCollectState(db, "engine", "BINNS", read));
  EXPECT_EQ(read.state, "ok");
  EXPECT_EQ(read.detail, "it's fine");
  EXPECT_EQ(FormatDateTimeFull(read.lastOk), "2026-12-01 08:00:00");
  EXPECT_EQ(read.lastFail.days, 0);
  EXPECT_GT(read.at.days, 0);
  EXPECT_EQ(ReadCollectStates(db, "engine").size(), 1u);
  ASSERT_EQ(ReadCollectStates(db, "host").size(), 1u);
  EXPECT_EQ(ReadCollectStates(db, "host")[0].detail, "无法访问"_gbk);
  EXPECT_FALSE(ReadCollectState(db, "store", "disk", read));
}
