// The collector's rows about deleted keywords and sources, edited search addresses and
// hosts nobody asks any more go at its start; the rows of what is still there stay.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "collector/app/stale_states.h"
#include "collector/lines/search_validators.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Runs against both the file store and the server store, with the clock fixed at 2026-12-13 12:00
// so hour offsets are exact; when the server store cannot be opened the test is skipped with the
// cluster's reason.
class StaleStates : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    SetFixedNow(DateTime::FromParts(2026, 12, 13, 12, 0, 0));
    db = OpenStore(GetParam(), folder);
    if (!db) GTEST_SKIP() << PgCluster::SkipReason();
  }
  void TearDown() override { ClearFixedNow(); }

  // Each insert helper adds a valid row and returns the id the store assigned, so the test can
  // delete that row later and check what went with it.
  int Keyword(const std::string& word) {
    db->Execute("insert into keystrings(keyword,clsid,isvalid,source) values(?,1,true,'x')", {word});
    return static_cast<int>(db->LastInsertId());
  }
  int SearchSource(const std::string& name, const std::string& address) {
    db->Execute("insert into searchsource(webname,searchurl,kwcode,newstype,isvalid) values(?,?,'UTF-8','x',true)",
                {name, address});
    return static_cast<int>(db->LastInsertId());
  }
  int Source(const std::string& name) {
    db->Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values(?,?,'x',1,'x',true)",
                {name, "http://" + name + "/"});
    return static_cast<int>(db->LastInsertId());
  }
  // Writes a failing row whose dt and waitfrom are both hoursAgo before the fixed now; for
  // example, 30 h with 600 s means the wait ended 29.8 h ago.
  void State(const std::string& kind, const std::string& name, double hoursAgo, int waitSeconds = 0) {
    const DateTime at = Now().AddHours(-hoursAgo);
    db->Execute("insert into collectstate(kind,name,state,dt,waitsecs,waitfrom) values(?,?,'failing',?,?,?)",
                {kind, name, at, waitSeconds, at});
  }
  // Puts the first column of each row into a set, so row order is ignored and equal values
  // collapse into one entry.
  std::set<std::string> Rows(const std::string& statement) {
    std::set<std::string> rows;
    for (Recordset rs = db->Open(statement); !rs.Eof(); rs.Next()) rows.insert(rs.FieldAt(0).AsString());
    return rows;
  }

  TempProgramFolder folder;
  std::unique_ptr<Connection> db;
};

TEST_P(StaleStates, RowsOfWhatIsGoneGoAtTheStartAndTheRestStay) {
  const int kept = Keyword("kept"), deleted = Keyword("deleted");
  const int source = SearchSource("s", "http://s.example/search?q={keyword}&p={page}");
  const int goneSource = SearchSource("gone", "http://gone.example/?q={keyword}");
  // Two engine stamps for each keyword, so deleting one keyword should take exactly two stamp rows
  // with it.
  for (int keyword : {kept, deleted})
    for (const char* engine : {"36NS", "BDNS"})
      db->Execute("insert into enginestamps(keyid,engine,dt) values(?,?,?)", {keyword, engine, Now()});
  const Validators answered{"\"e1\"", ""};
  KeepSearchValidators(*db, source, kept, "http://s.example/search?q=kept&p=1", "b", answered, false);
  KeepSearchValidators(*db, source, kept, "http://s.example/search?q=kept&p=2", "b", answered, false);
  KeepSearchValidators(*db, source, deleted, "http://s.example/search?q=deleted&p=1", "b", answered, false);
  KeepSearchValidators(*db, goneSource, kept, "http://gone.example/?q=kept", "b", answered, false);
  // Kept before the source's address was edited, and by a build that kept no keyword.
  KeepSearchValidators(*db, source, kept, "http://old.example/find?q=kept", "b", answered, false);
  // Inserted directly, without a keyid, so the row belongs to the source but to no keyword.
  db->Execute("insert into searchanswers(sourceid,url,etag,basis,dt) values(?,?,'e','b',?)",
              {source, "http://s.example/search?q=kept&p=3", Now()});
  const int feed = Source("feed.example"), goneFeed = Source("gonefeed.example");
  State("source", std::to_string(feed), 1);
  State("source", std::to_string(goneFeed), 1);
  State("host", "asked.example", 3);               // failing, asked three hours ago
  State("host", "idle.example", 30, 600);          // a day and more, its wait long over
  State("host", "waiting.example", 30, 200000);    // a day and more, its wait still running
  State("engine", "BINNS", 300);                   // an engine's row stays however old

  db->Execute("delete from keystrings where id=?", {deleted});
  db->Execute("delete from searchsource where id=?", {goneSource});
  db->Execute("delete from websource where id=?", {goneFeed});
  // The 8 rows are: 2 stamps of the deleted keyword; 4 searchanswers rows (the deleted keyword's,
  // the gone source's, the old address's and the one without a keyword); and 2 collectstate rows
  // (the deleted feed's and idle.example's).
  EXPECT_EQ(ForgetStaleStates(*db), 8u);

  EXPECT_EQ(Rows("select keyid from enginestamps"), std::set<std::string>{std::to_string(kept)});
  // The set above would merge the kept keyword's two stamps into one id, so this count checks that
  // both are still there.
  EXPECT_EQ(db->Open("select count(*) as n from enginestamps")["n"].AsInt(), 2);
  EXPECT_EQ(Rows("select url from searchanswers"),
            (std::set<std::string>{"http://s.example/search?q=kept&p=1", "http://s.example/search?q=kept&p=2"}));
  EXPECT_EQ(Rows("select name from collectstate"),
            (std::set<std::string>{std::to_string(feed), "asked.example", "waiting.example", "BINNS"}));
  // A second call on the same data must remove nothing, which shows the cleanup is idempotent.
  EXPECT_EQ(ForgetStaleStates(*db), 0u);  // a second start finds nothing more
}

// The same expectations must hold for both store kinds; StoreKindName supplies each instance's
// name suffix.
INSTANTIATE_TEST_SUITE_P(Engines, StaleStates, ::testing::Values(StoreKind::File, StoreKind::Server),
                         [](const auto& info) { return StoreKindName(info.param); });

}  // namespace
