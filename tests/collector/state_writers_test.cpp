// The collector's frequent writers of its own state run the same statement texts
// whatever they write (their values bound), so a long run does not fill the store's
// cache of translated statements with one text per write.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "collector/lines/engine_stamps.h"
#include "collector/lines/search_validators.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/util/collect_state.h"
#include "tests/support/temp_program_folder.h"

namespace {

struct Writer {
  const char* what;
  std::function<void(Connection&, int)> write;  // the n-th write, each with other values
  std::size_t texts;                            // the statement texts all writes together run
};

TEST(StateWriters, EveryWriteOfAWriterRunsTheSameTexts) {
  const Writer writers[] = {
      {"a collect state row",
       [](Connection& db, int n) {
         WriteCollectState(db, {"host", "news.example.com", n % 2 ? "failing" : "ok", "第"_gbk + std::to_string(n)});
       },
       2},  // the update, and the insert of the first write
      {"an engine's stamp of a keyword",
       [](Connection& db, int) { SearchOncePerInterval(db, "36NS", 7, 0, [] {}); },
       3},  // the look-up, the update, and the insert of the first write
      {"a search address's validators",
       [](Connection& db, int n) {
         KeepSearchValidators(db, 1, 7, "http://s.example/?q=a", "b", {"\"e" + std::to_string(n) + "\"", ""}, false);
       },
       2},
  };
  for (const Writer& writer : writers) {
    TempProgramFolder folder;
    Connection db(folder.DbPath());
    std::set<std::string> texts;
    db.SetStatementObserver([&](std::string_view sql) { texts.insert(std::string(sql)); });
    for (int n = 0; n < 5; ++n) {
      SetFixedNow(DateTime::FromParts(2026, 12, 13, 8, 0, n * 7));  // another time each write
      writer.write(db, n);
    }
    ClearFixedNow();
    EXPECT_EQ(texts.size(), writer.texts) << writer.what;
  }
}

}  // namespace
