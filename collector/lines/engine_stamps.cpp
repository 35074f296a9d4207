/*
 * Keeps one row per keyword and engine in enginestamps with the time the engine last finished that
 * keyword. SearchOncePerInterval reads the row, runs the search only when it is due, and then
 * writes the row by updating it, or inserting it when none exists.
 */
#include "collector/lines/engine_stamps.h"

#include <exception>

#include "collector/lines/collect_interval.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"

namespace {

std::string Where(const std::string& engine, int keywordId) {
  // The engine name is quoted with Q; the keyword id is a number.
  return " where keyid=" + std::to_string(keywordId) + " and engine=" + Q(engine);
}

bool SearchedWithin(Connection& db, const std::string& engine, int keywordId, int intervalMinutes) {
  try {
    Recordset rs = db.Open("select dt from enginestamps" + Where(engine, keywordId));
    // Without a row the search runs. SecondsUntilDue applies the pace and treats a stamp far ahead
    // of the clock as due.
    return !rs.Eof() && SecondsUntilDue(rs["dt"].AsDateTime(), intervalMinutes) > 0;
  } catch (const std::exception&) {
    return false;
  }
}

void Stamp(Connection& db, const std::string& engine, int keywordId) {
  try {
    const Value now(Now());
    // Execute's count of changed rows decides: the insert runs only when the update found no row.
    if (db.Execute("update enginestamps set dt=? where keyid=? and engine=?", {now, keywordId, engine}) > 0) return;
    db.Execute("insert into enginestamps(keyid,engine,dt) values(?,?,?)", {keywordId, engine, now});
  } catch (const std::exception&) {
  }
}

}  // namespace

void SearchOncePerInterval(Connection& db, const std::string& engine, int keywordId, int intervalMinutes,
                           const std::function<void()>& search) {
  if (SearchedWithin(db, engine, keywordId, intervalMinutes)) return;
  search();
  // The stamp is written only after search returns. An exception from search reaches the caller
  // and skips the stamp, so that engine is asked again on the next run.
  Stamp(db, engine, keywordId);
}
