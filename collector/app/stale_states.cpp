/*
 * Clears the collector's own rows that no longer belong to a keyword, search source, source or
 * recently asked host, and claims of ended collectors. Most sweeps read the ids to keep into
 * memory, gather the ids of rows that fail the test, and delete them through DeleteByIds.
 * ForgetStaleStates runs the five sweeps in a fixed order, each in its own try, and adds up the
 * counts they return.
 */
#include "collector/app/stale_states.h"

#include <cstdint>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/platform/clock.h"
#include "common/store/claims.h"
#include "common/store/connection.h"

namespace {

// A host row counts as idle once it has not been asked for a day (86400 s).
constexpr double kHostKeptSeconds = 24 * 3600;

// The first column of every row of `statement` as integers; duplicates collapse into one entry.
std::set<std::int64_t> Ids(Connection& db, const std::string& statement) {
  std::set<std::int64_t> ids;
  for (Recordset rs = db.OpenForward(statement); !rs.Eof(); rs.Next()) ids.insert(rs.FieldAt(0).AsInt());
  return ids;
}

// Deletes rows of `table` by id, a few hundred in a statement.
std::size_t DeleteByIds(Connection& db, const std::string& table, const std::vector<std::int64_t>& ids) {
  std::size_t done = 0;
  // Batches of 500 ids: 1203 ids give statements of 500, 500 and 203. No ids means no statement
  // and a result of 0.
  for (std::size_t from = 0; from < ids.size(); from += 500) {
    std::string list;
    for (std::size_t i = from; i < ids.size() && i < from + 500; ++i)
      list += (list.empty() ? "" : ",") + std::to_string(ids[i]);
    // Adds the row count Execute returns for this batch. If a later batch throws, the caller loses
    // the whole count, including batches already deleted.
    done += static_cast<std::size_t>(db.Execute("delete from " + table + " where id in (" + list + ")"));
  }
  return done;
}

std::size_t ForgetEngineStamps(Connection& db) {
  // One statement with a subquery does the work, so no rows are read into memory here.
  const int deleted = db.Execute("delete from enginestamps where keyid not in (select id from keystrings)");
  return static_cast<std::size_t>(deleted);
}

// A search address belongs to its source while it begins as the source's address does
// up to the first placeholder ({keyword}, {page}).
std::size_t ForgetSearchAnswers(Connection& db) {
  std::map<std::int64_t, std::string> prefixes;
  for (Recordset rs = db.OpenForward("select id,searchurl from searchsource"); !rs.Eof(); rs.Next()) {
    const std::string address = rs["searchurl"].AsString();
    prefixes[rs["id"].AsInt()] = address.substr(0, address.find('{'));
  }
  const std::set<std::int64_t> keywords = Ids(db, "select id from keystrings");
  std::vector<std::int64_t> stale;
  for (Recordset rs = db.OpenForward("select id,sourceid,keyid,url from searchanswers"); !rs.Eof(); rs.Next()) {
    const auto source = prefixes.find(rs["sourceid"].AsInt());
    // All four tests must pass: the source exists, keyid is set, the keyword exists, and the url
    // starts with the prefix (rfind at 0 tests for a prefix). The && order means source->second is
    // only read once the source was found.
    const bool keep = source != prefixes.end() && !rs["keyid"].IsNull() && keywords.count(rs["keyid"].AsInt()) > 0 &&
                      rs["url"].AsString().rfind(source->second, 0) == 0;
    if (!keep) stale.push_back(rs["id"].AsInt());
  }
  return DeleteByIds(db, "searchanswers", stale);
}

std::size_t ForgetSourceRows(Connection& db) {
  std::set<std::string> sources;
  // collectstate keeps a source's id as text in name, so the ids are compared as strings.
  for (std::int64_t id : Ids(db, "select id from websource")) sources.insert(std::to_string(id));
  std::vector<std::int64_t> stale;
  for (Recordset rs = db.OpenForward("select id,name from collectstate where kind='source'"); !rs.Eof(); rs.Next())
    if (!sources.count(rs["name"].AsString())) stale.push_back(rs["id"].AsInt());
  return DeleteByIds(db, "collectstate", stale);
}

std::size_t ForgetIdleHosts(Connection& db) {
  const DateTime now = Now();
  std::vector<std::int64_t> stale;
  for (Recordset rs = db.OpenForward("select id,dt,waitsecs,waitfrom from collectstate where kind='host'"); !rs.Eof();
       rs.Next()) {
    // A host is removed only when it is idle and no wait is running. Example: waitfrom 30 s ago
    // with waitsecs 120 is still waiting, so the row stays even when dt is two days old.
    const bool idle = rs["dt"].IsNull() || rs["dt"].AsDateTime().SecondsTo(now) > kHostKeptSeconds;
    const bool waiting = !rs["waitfrom"].IsNull() && !rs["waitsecs"].IsNull() &&
                         rs["waitfrom"].AsDateTime().SecondsTo(now) < rs["waitsecs"].AsInt();
    if (idle && !waiting) stale.push_back(rs["id"].AsInt());
  }
  return DeleteByIds(db, "collectstate", stale);
}

// Claims a killed collector held (on a server; nothing on the file).
std::size_t ForgetEndedClaims(Connection& db) { return static_cast<std::size_t>(db.Claims().ForgetEndedClaims()); }

}  // namespace

std::size_t ForgetStaleStates(Connection& db) {
  std::size_t forgotten = 0;
  // Each table on its own: one the store cannot read now leaves the others' sweep.
  using Sweep = std::size_t (*)(Connection&);
  // A sweep that throws adds nothing to `forgotten`, and the sweeps after it still run.
  for (Sweep sweep : {ForgetEngineStamps, ForgetSearchAnswers, ForgetSourceRows, ForgetIdleHosts, ForgetEndedClaims}) {
    try {
      forgotten += sweep(db);
    } catch (const std::exception&) {
    }
  }
  return forgotten;
}
