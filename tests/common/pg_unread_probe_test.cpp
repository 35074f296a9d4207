// Which of a page's items are new to its reader, on a server: the look-up of the
// reader's unread rows is written as one probe of their key per id, and gives the rows
// the statement as written gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/store/connection.h"
#include "common/store/postgres/pg_unread_probe.h"
#include "common/store/upgrade_schema.h"
#include "tests/support/pg_cluster.h"

namespace {

TEST(PgUnreadProbe, OnlyTheReadersLookUpAmongIdsIsWrittenAsProbes) {
  EXPECT_EQ(pgplan::ProbeUnreadRows("select itemid from newsunread where reader='o''b' and itemid in (3,1,3)"),
            "select unread.itemid from (select distinct wanted from unnest('{3,1,3}'::bigint[]) as wanted) as ids "
            "cross join lateral (select itemid from newsunread where reader='o''b' and itemid=ids.wanted offset 0) "
            "as unread");
  EXPECT_NE(pgplan::ProbeUnreadRows("select itemid from blogsunread where reader='r' and itemid in (7)"), "");
  for (const char* other : {
           "select itemid from newsunread where reader='r' and itemid in (select id from newstab)",
           "select itemid from newsunread where reader='r' and itemid in (1,2) and dtime>now",
           "select itemid from newsunread where reader='r' and itemid in ()",
           "select itemid from newsunread where reader='r' and itemid in (1,,2)",
           "select itemid from newsunread where reader='r'' and itemid in (1)",
           "select itemid from newsunread where reader='r' or itemid in (1)",
           "select itemid,dtime from newsunread where reader='r' and itemid in (1)",
           "select itemid from newstab where reader='r' and itemid in (1)",
       })
    EXPECT_EQ(pgplan::ProbeUnreadRows(other), "") << other;
}

TEST(PgUnreadProbe, TheProbesGiveTheStatementsRows) {
  PgCluster* cluster = PgCluster::Get();
  if (!cluster) GTEST_SKIP() << PgCluster::SkipReason();
  Connection db(StoreLocation{"", cluster->NewShippedDatabase()});
  ASSERT_TRUE(UpgradeSchema(db, {}, {}));
  db.Execute("insert into deskreader(reader) values('ann'),('o''b')");
  std::vector<std::string> ids;
  for (int i = 0; i < 30; ++i) {
    db.Execute("insert into newstab(keyword,title,dtime,url,newstype,zt) values('k','t" + std::to_string(i) +
               "',now(),'http://h/" + std::to_string(i) + "','n',0)");
    ids.push_back(std::to_string(db.LastInsertId()));
  }
  // Each reader has seen some of them (the trigger gave every reader every item).
  db.Execute("delete from newsunread where reader='ann' and itemid % 3 = 0");
  db.Execute("delete from newsunread where reader='o''b' and itemid % 2 = 0");
  const std::string asked = ids[0] + "," + ids[3] + "," + ids[3] + "," + ids[4] + ",999999,-1," + ids[29];
  const auto rows = [&](const std::string& sql) {
    std::vector<std::string> out;
    for (Recordset rs = db.Open(sql); !rs.Eof(); rs.Next()) out.push_back(rs.FieldAt(0).AsString());
    std::sort(out.begin(), out.end());
    return out;
  };
  for (const char* reader : {"'ann'", "'o''b'", "'nobody'"}) {
    // the same conditions in another order: a text the probe leaves as it is
    const auto expected = rows("select itemid from newsunread where itemid in (" + asked + ") and reader=" + reader);
    EXPECT_EQ(rows("select itemid from newsunread where reader=" + std::string(reader) + " and itemid in (" + asked + ")"),
              expected)
        << reader;
  }
  EXPECT_FALSE(rows("select itemid from newsunread where itemid in (" + asked + ") and reader='ann'").empty());
}

}  // namespace
