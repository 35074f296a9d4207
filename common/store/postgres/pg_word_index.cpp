#include "common/store/postgres/pg_word_index.h"

#include <libpq-fe.h>
#include <strings.h>

#include <algorithm>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/postgres/pg_function_text.h"
#include "common/store/postgres/pg_engine.h"
#include "common/store/postgres/pg_index_build.h"
#include "common/store/write_transaction.h"

namespace {

void Run(Connection& db, const std::string& utf8) { db.Execute(Utf8ToGbk(utf8)); }

// The terms of one text. The text is lower-cased as the searches' lower() lowers a
// column of the items (ASCII letters only: the columns are in the "C" collation),
// then cut into characters: those outside ASCII (more than one byte) are terms, and
// so is each pair of such neighbours; each run of ASCII letters and digits gives its
// tails, cut to 16 characters.
const char* const kTextTerms = R"(
select array_to_tsvector(coalesce(array_agg(term), '{}')) from (
  select c as term from (select unnest(string_to_array(lower($1 collate "C"), null)) as c) as single
    where octet_length(c) > 1
  union all
  select x || y from (select unnest(a[1:cardinality(a) - 1]) as x, unnest(a[2:cardinality(a)]) as y
                        from (select string_to_array(lower($1 collate "C"), null) as a) as text) as pair
    where octet_length(x) > 1 and octet_length(y) > 1
  union all
  select left(substr(w, generate_series(1, length(w))), 16)
    from (select unnest(regexp_split_to_array(lower($1 collate "C"), '[^0-9a-z]+')) as w
           where lower($1 collate "C") ~ '[0-9a-z]') as latin
) as terms)";

// An item's columns as one text: the blank between them ends every term, so the
// terms are those of each column.
const char* const kItemTerms = R"(
select newsdesk_terms(coalesce($1, '') || ' ' || coalesce($2, '') || ' ' || coalesce($3, '') || ' ' ||
                      coalesce($4, '')))";
const char* const kSubscriptionTerms = R"(select newsdesk_terms(coalesce($1, '') || ' ' || coalesce($2, '')))";

// The terms every text containing the word holds (the word as the search lowers it):
// a run of ASCII letters and digits, cut to 16 characters, is a term, or the
// beginning of one where it ends the word (it may go on in the text); a character
// outside ASCII gives the pair with the next one, or itself where it stands alone.
// NULL for a word without terms.
const char* const kWordTerms = R"(
select string_agg(term, ' & ')::tsquery from (
  select '''' || left(m[1], 16) || '''' || case when m[2] = '' then ':*' else '' end as term
    from regexp_matches(lower($1 collate "C"), '([0-9a-z]+)(.?)', 'g') as m
  union all
  select '''' || case when octet_length(coalesce(a[i + 1], 'x')) > 1 then a[i] || a[i + 1] else a[i] end || ''''
    from (select string_to_array(lower($1 collate "C"), null) as a) as word, generate_subscripts(a, 1) as i
    where octet_length(a[i]) > 1 and
          (octet_length(coalesce(a[i + 1], 'x')) > 1 or octet_length(coalesce(a[i - 1], 'x')) = 1)
) as terms)";

bool Has(const std::vector<std::string>& names, const char* name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return strcasecmp(n.c_str(), name) == 0; });
}

// The pending list of an index of terms, in kB. GIN gathers an item's new entries in
// the list and merges it into the index when it is full, in the statement of the
// writer that fills it: at the server's default of 4 MB that writer waited hundreds of
// ms; a smaller list is merged more often, in a few dozen. A search reads the list too.
const char* const kPendingList = "gin_pending_list_limit = 256";

// The indexes of terms the server lacks, or holds invalid (a build broke off or runs).
// An index of an earlier build gets this build's pending list on the way.
std::vector<std::string> Missing(Connection& db) {
  std::vector<std::string> missing{"newstab_terms", "blogstab_terms"};
  for (const auto& [name, definition] : db.IndexDefinitions()) {
    // An index of an earlier build keeps the server's default pending list.
    if (!definition.empty() && IsServerWordIndexObject(name) &&
        definition.find("gin_pending_list_limit") == std::string::npos)
      Run(db, "alter index " + name + " set (" + kPendingList + ")");
    if (!definition.empty())
      missing.erase(std::remove_if(missing.begin(), missing.end(),
                                   [&](const std::string& m) { return strcasecmp(m.c_str(), name.c_str()) == 0; }),
                    missing.end());
  }
  return missing;
}

}  // namespace

void UpgradeServerWordIndex(Connection& db, const std::function<void(std::int64_t, std::int64_t)>& progress) {
  if (Missing(db).empty()) return;
  // One program builds; one that starts meanwhile goes on without the index, its
  // searches reading the items, until its connections find the index valid.
  IndexBuildLock lock(db);
  if (!lock.Held()) return;
  const auto missing = Missing(db);  // the last builder may have ended just now
  if (missing.empty()) return;
  {
    WriteTransaction tx(db);
    const std::string make = "create or replace function ";
    // Cutting an item's text costs far more than the planner's default for a function:
    // said so, the planner reads the index rather than cut every item of a table.
    const std::string immutable = " language sql immutable parallel safe cost 10000 as ";
    Run(db, make + "newsdesk_terms(text) returns tsvector" + immutable + QuotedFunctionBody(kTextTerms));
    Run(db, make + "newsdesk_terms(text, text, text, text) returns tsvector" + immutable + QuotedFunctionBody(kItemTerms));
    Run(db, make + "newsdesk_terms(text, text) returns tsvector" + immutable + QuotedFunctionBody(kSubscriptionTerms));
    Run(db, make + "newsdesk_word_terms(text) returns tsquery" + immutable + QuotedFunctionBody(kWordTerms));
    tx.Commit();
  }
  std::vector<ConcurrentBuild> builds;
  if (Has(missing, "newstab_terms"))
    builds.push_back({"newstab_terms", "newstab", std::string("using gin (newsdesk_terms(bt, title, nrzy, source)) with (") + kPendingList + ")"});
  if (Has(missing, "blogstab_terms"))
    builds.push_back({"blogstab_terms", "blogstab", std::string("using gin (newsdesk_terms(title, source)) with (") + kPendingList + ")"});
  // The writers go on meanwhile; the wait box shows how far the build has come.
  for (const auto& name : BuildConcurrently(db, builds, progress))
    // The planner's statistics of the terms, which tell it how many items hold a word.
    Run(db, std::string("analyze ") + (name == "newstab_terms" ? "newstab" : "blogstab"));
}

bool IsServerWordIndexObject(std::string_view name) {
  return strcasecmp(std::string(name).c_str(), "newstab_terms") == 0 ||
         strcasecmp(std::string(name).c_str(), "blogstab_terms") == 0;
}

std::optional<std::vector<std::string>> PgServerWords::FirstRow(const std::string& sql) {
  try {
    engine_.SuitWorkers(sql);
    auto res = engine_.Run(sql, {}, "");
    if (PQntuples(res.get()) < 1) return std::nullopt;
    std::vector<std::string> row;
    for (int c = 0; c < PQnfields(res.get()); ++c) row.emplace_back(PQgetvalue(res.get(), 0, c));
    return row;
  } catch (const StoreError&) {
    return std::nullopt;
  }
}

bool PgServerWords::HasIndex(const std::string& table) {
  const auto now = std::chrono::steady_clock::now();
  if (indexes_ && now - asked_ > std::chrono::minutes(1) &&
      std::find(indexes_->begin(), indexes_->end(), table) == indexes_->end())
    indexes_.reset();
  if (!indexes_) {
    indexes_.emplace();
    asked_ = now;
    try {
      auto res = engine_.Run(
          "SELECT c.relname FROM pg_index i JOIN pg_class x ON x.oid = i.indexrelid JOIN pg_class c ON c.oid = "
          "i.indrelid WHERE x.relname IN ('newstab_terms', 'blogstab_terms') AND x.relnamespace = "
          "current_schema()::regnamespace AND i.indisvalid",
          {}, "");
      for (int r = 0; r < PQntuples(res.get()); ++r) indexes_->emplace_back(PQgetvalue(res.get(), r, 0));
    } catch (const StoreError&) {
    }
  }
  return std::find(indexes_->begin(), indexes_->end(), table) != indexes_->end();
}
