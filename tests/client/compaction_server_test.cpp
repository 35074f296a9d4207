// A team's server is vacuumed at the start of the first member who finds it due, not
// at every member's start on that member's own days: the others start without waiting.
#include <gtest/gtest.h>

#include <string>

#include "client/app/app_context.h"
#include "client/app/prompts.h"
#include "client/maintenance/compaction.h"
#include "client/maintenance/server_vacuum.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/util/ini.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

TEST(CompactionServer, TheFirstMemberToStartVacuumsTheArchiveTheOthersDoNot) {
  PgCluster* cluster = PgCluster::Get();
  if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
  const std::string conninfo = cluster->NewShippedDatabase();
  EXPECT_TRUE(ServerVacuumDue(conninfo, kServerVacuumDays));  // a new database: never vacuumed

  SetPromptResponder([](const PromptRequest&) { return PromptReply{true, ""}; });
  SetFixedNow(DateTime::FromParts(2026, 5, 10, 9, 0));
  TempProgramFolder a, b;
  for (const TempProgramFolder* member : {&a, &b}) {
    UseServer(*member, conninfo);
    WriteIniSetting(member->Path(), "sys", "dbcomp", "2026-05-01");  // each member's own day long past
  }
  SetProgramFolder(a.Path());
  EXPECT_TRUE(RunStartupCompaction());
  EXPECT_EQ(ReadIniSetting(a.Path(), "sys", "dbcomp"), "2026-05-10");
  CloseAllConnections();

  SetProgramFolder(b.Path());
  EXPECT_FALSE(RunStartupCompaction());
  // b asks the server again at its next start
  EXPECT_EQ(ReadIniSetting(b.Path(), "sys", "dbcomp"), "2026-05-01");
  EXPECT_FALSE(ServerVacuumDue(conninfo, kServerVacuumDays));
  EXPECT_TRUE(ServerVacuumDue(conninfo, 0));  // a vacuum older than the days asked for is due again

  SetPromptResponder(nullptr);
  CloseAllConnections();
  ClearFixedNow();
}

// Where the server cannot be asked the start goes on as before (its VACUUM fails silently).
TEST(CompactionServer, AServerThatCannotBeAskedCountsAsDue) {
  EXPECT_TRUE(ServerVacuumDue("host=/nonexistent port=1 dbname=none connect_timeout=1", kServerVacuumDays));
}

}  // namespace
