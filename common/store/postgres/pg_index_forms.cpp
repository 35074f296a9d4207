/*
 * Compares each shipped index, translated to the server's dialect, with the definition the server
 * reports, reducing both to uniqueness, bare table name and a body without blanks, brackets or
 * quotes. Indexes that differ are rebuilt one at a time under the index-build advisory lock. A
 * copy named <name>_shipped is built concurrently, then the old index is dropped and the copy
 * renamed in one transaction.
 */
#include "common/store/postgres/pg_index_forms.h"

#include <cctype>
#include <map>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/jet_sql.h"
#include "common/store/postgres/pg_index_build.h"

namespace {

// The lock of the server that one program holds while it builds indexes.
constexpr const char* kRebuildLock = kIndexBuildLock;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct IndexForm {
  bool unique = false;
  std::string table;  // without its schema
  std::string body;   // columns, included columns and condition: no blanks, brackets or quotes
};

// Lower-cases everything, so case never matters. For example, 'CREATE INDEX ix ON public."T" USING
// btree (a, b)' gives table t and body a,b. Returns false without " on " or without a body.
bool ReadForm(std::string_view text, IndexForm& form) {
  const std::string t = Lower(text);
  form.unique = t.find("create unique index") != std::string::npos;
  size_t on = t.find(" on ");
  if (on == std::string::npos) return false;
  size_t p = on + 4;
  while (p < t.size() && t[p] == ' ') ++p;
  if (t.compare(p, 5, "only ") == 0) p += 5;
  const size_t nameEnd = t.find_first_of(" (", p);
  if (nameEnd == std::string::npos) return false;
  form.table = t.substr(p, nameEnd - p);
  if (const size_t dot = form.table.rfind('.'); dot != std::string::npos) form.table.erase(0, dot + 1);
  std::string rest = t.substr(nameEnd);
  // Drops "using btree" only ahead of the column list, so a definition naming the default method
  // matches a statement that omits it.
  if (const size_t using_ = rest.find("using btree"); using_ != std::string::npos && using_ < rest.find('('))
    rest.erase(using_, 11);
  for (char c : rest)
    if (!std::isspace(static_cast<unsigned char>(c)) && c != '(' && c != ')' && c != '"') form.body += c;
  std::string table;
  for (char c : form.table)
    if (c != '"') table += c;
  form.table = table;
  return !form.body.empty();
}

// The statement that builds `ix` beside the index of its name, as `<name>_shipped`.
std::string BuildBeside(const ShippedIndex& ix, const std::string& temporary) {
  const std::string lower = Lower(ix.statement);
  // Lowering keeps the length, so offsets found in the lowered text also hold for the original
  // statement.
  const size_t at = lower.find(Lower(ix.name) + " on");
  if (at == std::string::npos) return "";
  // For example, "create index ix on t(a)" becomes "create index concurrently ix_shipped on t(a)".
  return ix.statement.substr(0, at) + "concurrently " + temporary + ix.statement.substr(at + ix.name.size());
}

std::map<std::string, std::string> Definitions(Connection& db) {
  std::map<std::string, std::string> byName;
  for (auto& [name, definition] : db.IndexDefinitions()) byName[Lower(name)] = definition;
  return byName;
}

std::vector<ShippedIndex> Changed(Connection& db, const std::vector<ShippedIndex>& shipped) {
  const auto held = Definitions(db);
  std::vector<ShippedIndex> changed;
  for (const auto& ix : shipped) {
    auto it = held.find(Lower(ix.name));
    if (it == held.end()) continue;  // missing: the upgrade makes it
    // Both sides are compared in the server's dialect, since the server's definition is already in
    // it.
    const JetTranslation tr = TranslateJet(ix.statement, {}, JetTarget::Postgres);
    if (!SameIndexForm(it->second, tr.sql)) changed.push_back(ix);
  }
  return changed;
}

void Run(Connection& db, const std::string& utf8) { db.Execute(Utf8ToGbk(utf8)); }

void Rebuild(Connection& db, const ShippedIndex& ix) {
  const std::string temporary = Lower(ix.name) + "_shipped";
  const std::string beside = BuildBeside(ix, temporary);
  if (beside.empty()) return;
  bool inTransaction = false;
  try {
    Run(db, "drop index if exists " + temporary);  // what a broken-off build left
    // Runs outside the transaction, because a concurrent build cannot run inside one.
    Run(db, beside);
    // The drop and the rename commit together, so the name never lacks an index.
    db.BeginTransaction();
    inTransaction = true;
    Run(db, "drop index " + ix.name);
    Run(db, "alter index " + temporary + " rename to " + ix.name);
    db.CommitTransaction();
  } catch (const StoreError& e) {
    // Any other failure rolls back, keeps the old index and drops the half-built copy. Only a lost
    // connection propagates.
    if (inTransaction) db.RollbackTransaction();
    if (e.ConnectionLost()) throw;
    try {
      Run(db, "drop index if exists " + temporary);
    } catch (const StoreError& again) {
      if (again.ConnectionLost()) throw;
    }
  }
}

}  // namespace

bool SameIndexForm(std::string_view definition, std::string_view translated) {
  IndexForm held, shipped;
  // An empty or unreadable definition counts as different, so that index is rebuilt.
  if (definition.empty() || !ReadForm(definition, held) || !ReadForm(translated, shipped)) return false;
  return held.unique == shipped.unique && held.table == shipped.table && held.body == shipped.body;
}

void RebuildChangedIndexes(Connection& db, const std::vector<ShippedIndex>& shipped) {
  // Checked before taking the lock, so an up-to-date server costs one catalogue read.
  if (Changed(db, shipped).empty()) return;
  // If another program holds the lock, it does the rebuild, and this one goes on with the old
  // forms.
  if (!db.Open(std::string("select pg_try_advisory_lock(") + kRebuildLock + ")").FieldAt(0).AsBool()) return;
  try {
    for (const auto& ix : Changed(db, shipped)) Rebuild(db, ix);  // read again: another may have done it
  } catch (...) {
    try {
      db.Execute(std::string("select pg_advisory_unlock(") + kRebuildLock + ")");
    } catch (const StoreError&) {
    }
    throw;
  }
  db.Execute(std::string("select pg_advisory_unlock(") + kRebuildLock + ")");
}
