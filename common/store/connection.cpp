/*
 * Runs Jet statements against whichever engine the store location picks: a SQLite file or a
 * PostgreSQL server. Every statement passes through Translated, which turns its GBK text into the
 * engine's SQL and keeps the translation once the same text comes a second time. Execute, Open and
 * OpenForward then hand that translation to the engine. A statement that changes the schema drops
 * every cache the connection holds: translations, prepared statements, table columns and text
 * column names. The seen state and the claims are made only when first asked for. Both are torn
 * down before the engine.
 */
#include "common/store/connection.h"

#include <cctype>
#include <unordered_map>
#include <unordered_set>

#include "common/core/gbk.h"
#include "common/store/claims.h"
#include "common/store/jet_sql.h"
#include "common/store/postgres/pg_engine.h"
#include "common/store/postgres/pg_seen_state.h"
#include "common/store/recordset_impl.h"
#include "common/store/sqlite/file_seen_state.h"
#include "common/store/sqlite/sqlite_engine.h"
#include "common/store/store_location.h"
#include "common/store/store_place.h"

namespace {

// The cast to unsigned char keeps GBK bytes (negative as char) from reaching tolower as negative
// values, which would be undefined behaviour.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Skips leading blanks and tests the first six characters, lower-cased. For example, "  DROP TABLE
// t" gives head "drop t", which starts with "drop", so the result is true. The statement tested is
// the engine's translated text.
bool ChangesSchema(std::string_view sql) {
  size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  std::string head = Lower(sql.substr(i, 6));
  return head.rfind("create", 0) == 0 || head.rfind("alter", 0) == 0 || head.rfind("drop", 0) == 0;
}

// Tests the lower-case declared type by substring, so "varchar(50)" and "longtext" both count as
// text.
bool IsTextType(const std::string& type) {
  return type.find("char") != std::string::npos || type.find("text") != std::string::npos ||
         type.find("clob") != std::string::npos;
}

}  // namespace

struct Connection::State {
  std::unordered_map<std::string, JetTranslation> translations;     // by GBK statement text
  // Texts met once so far (their hashes): a text is kept with its translation only when
  // it comes again, so the statements whose values are written into the text, each met
  // once, do not fill the cache and push out the ones that repeat.
  std::unordered_set<std::size_t> metOnce;
  JetTranslation oneOff;  // the translation of a text met for the first time
  std::unordered_map<std::string, std::vector<ColumnInfo>> tables;  // by lower-case table name
  std::unordered_set<std::string> textColumns;                      // lower-case names
  bool textColumnsLoaded = false;
  std::unique_ptr<StoreClaims> claims;  // made when first asked for; goes before the engine
};

Connection::Connection(const std::string& path)
    : path_(path),
      engine_(std::make_unique<SqliteEngine>(path)),
      state_(std::make_unique<State>()),
      place_(PlaceOf(StoreLocation(path))) {}

// On a server path_ stays empty, and on a file reader_ and server_ stay empty; Path() and
// ServerConninfo() report exactly that.
Connection::Connection(const StoreLocation& location)
    : state_(std::make_unique<State>()), place_(PlaceOf(location)) {
  if (location.OnServer()) {
    engine_ = std::make_unique<PgEngine>(location.server);
    reader_ = location.reader;
    server_ = location.server;
  } else {
    path_ = location.file;
    engine_ = std::make_unique<SqliteEngine>(location.file);
  }
}

// Resets in this order so that the seen state, which holds *this, and the claims, both of which
// may still reach the engine, go while the engine is alive.
Connection::~Connection() {
  seen_.reset();
  state_.reset();
  engine_.reset();
}

void Connection::CreateEmpty(const std::string& path) { SqliteEngine::CreateEmpty(path); }

bool Connection::OnServer() const { return engine_->Target() != JetTarget::Sqlite; }

// Only a SqliteEngine has a handle; any other engine gives nullptr.
sqlite3* Connection::Handle() const {
  auto* file = dynamic_cast<SqliteEngine*>(engine_.get());
  return file ? file->Handle() : nullptr;
}

// Chosen once, by engine, on first use; the server form reads for reader_.
SeenState& Connection::Seen() {
  if (!seen_) {
    if (OnServer())
      seen_ = std::make_unique<PgSeenState>(*this, reader_);
    else
      seen_ = std::make_unique<FileSeenState>(*this);
  }
  return *seen_;
}

void Connection::BeginTransaction() { engine_->Begin(); }
void Connection::CommitTransaction() { engine_->Commit(); }
void Connection::RollbackTransaction() { engine_->Rollback(); }

StoreClaims& Connection::Claims() {
  if (!state_->claims) state_->claims = engine_->MakeClaims();
  return *state_->claims;
}
bool Connection::Notify(std::string_view channel) { return engine_->Notify(std::string(channel)); }
bool Connection::Listen(std::string_view channel) { return engine_->Listen(std::string(channel)); }
int Connection::WaitForNotifications(int timeoutMs) { return engine_->WaitForNotifications(timeoutMs); }

void Connection::SetStatementObserver(std::function<void(std::string_view)> observer) {
  observer_ = std::move(observer);
}

std::int64_t Connection::LastInsertId() const { return engine_->LastInsertId(); }

// Resetting textColumnsLoaded makes the next new translation read the whole catalogue again.
void Connection::ForgetSchema() {
  state_->translations.clear();
  engine_->ForgetStatements();
  state_->tables.clear();
  state_->textColumns.clear();
  state_->textColumnsLoaded = false;
}

const std::vector<Connection::ColumnInfo>& Connection::TableColumns(const std::string& table) {
  std::string key = Lower(table);
  auto it = state_->tables.find(key);
  if (it != state_->tables.end()) return it->second;
  return state_->tables.emplace(key, engine_->TableColumns(table)).first->second;
}

// The result may refer to oneOff, which the next newly met text overwrites, or to a map entry that
// a later clear removes. The callers here therefore copy it at once.
const JetTranslation& Connection::Translated(std::string_view jet) {
  std::string key(jet);
  auto it = state_->translations.find(key);
  if (it != state_->translations.end()) {
    if (it->second.replan) engine_->PlanQuery(it->second);  // a plan that rests on the rows
    return it->second;
  }
  // Done once per schema. The column names of every table are gathered, and the translator can
  // then tell text columns by name alone, whatever table a statement names.
  if (!state_->textColumnsLoaded) {
    state_->textColumnsLoaded = true;
    for (const auto& table : engine_->TableNames())
      for (const auto& c : engine_->TableColumns(GbkToUtf8(table)))
        if (IsTextType(c.type)) state_->textColumns.insert(Lower(c.name));
  }
  auto isText = [&](std::string_view name) { return state_->textColumns.count(Lower(name)) > 0; };
  JetTranslation tr = TranslateJet(GbkToUtf8(jet), isText, engine_->Target());
  engine_->PlanQuery(tr);
  // The insert succeeds only the first time a hash is met, so that text goes to oneOff and is not
  // cached. When it comes a second time the insert fails and the translation enters the map. The
  // set is emptied past 16384 hashes, after which a text is taken as new again. The map is emptied
  // past 4096 entries.
  if (state_->metOnce.insert(std::hash<std::string>()(key)).second) {
    if (state_->metOnce.size() > 16384) state_->metOnce.clear();
    state_->oneOff = std::move(tr);
    return state_->oneOff;
  }
  if (state_->translations.size() > 4096) state_->translations.clear();
  return state_->translations.emplace(key, std::move(tr)).first->second;
}

// Schema changes drop the prepared statements before they run. They also drop all the cached
// schema afterwards, whether they succeed or throw, so no later statement is planned on the old
// tables.
int Connection::Execute(std::string_view jetSql) {
  if (observer_) observer_(jetSql);
  JetTranslation tr = Translated(jetSql);
  if (tr.kind == JetTranslation::Kind::NoOp) return 0;
  if (tr.kind == JetTranslation::Kind::Refused) throw StoreError(Utf8ToGbk(tr.error) + ": " + std::string(jetSql));
  bool ddl = ChangesSchema(tr.sql);
  if (ddl) engine_->ForgetStatements();  // no prepared statement may hold the schema
  int changes = 0;
  try {
    changes = engine_->Execute(tr, jetSql);
  } catch (const StoreError&) {
    if (ddl) ForgetSchema();
    throw;
  }
  if (ddl) ForgetSchema();
  return changes;
}

// With no values this is plain Execute, so a schema change or a query without marks still runs
// there.
int Connection::Execute(std::string_view jetSql, const std::vector<Value>& values) {
  if (values.empty()) return Execute(jetSql);
  if (observer_) observer_(jetSql);
  const JetTranslation tr = Translated(jetSql);
  if (tr.kind == JetTranslation::Kind::NoOp) return 0;
  if (tr.kind == JetTranslation::Kind::Refused) throw StoreError(Utf8ToGbk(tr.error) + ": " + std::string(jetSql));
  // The server's clock value would take the first mark; a schema change has no values.
  if (tr.isQuery || tr.usesNow || tr.replan || ChangesSchema(tr.sql))
    throw StoreError("values are given only to a statement on rows that reads no clock: " + std::string(jetSql));
  return engine_->ExecuteBound(tr.sql, values);
}

// Only a Statement passes; a NoOp is reported as "not a query", a refusal with the translator's
// own message.
JetTranslation Connection::QueryTranslation(std::string_view jetSql) {
  if (observer_) observer_(jetSql);
  JetTranslation tr = Translated(jetSql);
  if (tr.kind != JetTranslation::Kind::Statement)
    throw StoreError(Utf8ToGbk(tr.kind == JetTranslation::Kind::NoOp ? "not a query" : tr.error) + ": " +
                     std::string(jetSql));
  return tr;
}

// baseTable is left empty when the query has none; otherwise it carries the engine's own spelling
// of the table, for the recordset's later writes.
Recordset Connection::Open(std::string_view jetSql) {
  const JetTranslation tr = QueryTranslation(jetSql);
  auto impl = std::make_unique<Recordset::Impl>();
  impl->connection = this;
  impl->baseTable = tr.baseTable.empty() ? std::string() : engine_->CatalogueName(tr.baseTable);
  engine_->Query(tr, jetSql, *impl);
  return Recordset(std::move(impl));
}

// Without a stream the recordset is ended at once. With one, each field slot starts empty and
// unloaded (loaded 0), so a field is read only when asked for.
Recordset Connection::OpenForward(std::string_view jetSql, const std::vector<std::string>& fields) {
  const JetTranslation tr = QueryTranslation(jetSql);
  if (!tr.isQuery) throw StoreError("not a query: " + std::string(jetSql));
  auto impl = std::make_unique<Recordset::Impl>();
  impl->connection = this;
  impl->forward = true;
  impl->stream = engine_->Stream(tr, jetSql, fields, *impl);
  if (impl->stream) {
    impl->current.resize(impl->names.size());
    impl->loaded.assign(impl->names.size(), 0);
  } else {
    impl->EndStream();
  }
  return Recordset(std::move(impl));
}

// Returns a NULL Value both for no row and for a row without columns.
Value Connection::Scalar(std::string_view jetSql) {
  Recordset rs = Open(jetSql);
  if (rs.Eof() || rs.FieldCount() == 0) return Value();
  return rs.FieldAt(0).AsValue();
}

// The observer sees the engine's UTF-8 text here, not Jet text.
int Connection::ExecuteBound(const std::string& sql, const std::vector<Value>& values) {
  if (observer_) observer_(sql);
  return engine_->ExecuteBound(sql, values);
}

std::vector<Value> Connection::ReadInsertedRow(const std::string& table, const std::vector<std::string>& names) {
  return engine_->ReadInsertedRow(table, names);
}

// The names are copied before the cache entry is erased, because TableColumns returns a reference
// into that entry.
std::vector<std::string> Connection::ColumnNames(std::string_view tableOrView) {
  std::vector<std::string> names;
  for (const auto& c : TableColumns(GbkToUtf8(tableOrView))) names.push_back(Utf8ToGbk(c.name));
  // The catalogue is read fresh each time: the upgrade changes it between calls.
  state_->tables.erase(Lower(GbkToUtf8(tableOrView)));
  return names;
}

std::vector<std::string> Connection::TableNames() { return engine_->TableNames(); }
std::vector<std::string> Connection::IndexNames() { return engine_->IndexNames(); }
std::vector<std::pair<std::string, std::string>> Connection::IndexDefinitions() {
  return engine_->IndexDefinitions();
}
std::vector<std::string> Connection::TableOptions(std::string_view table) {
  return engine_->TableOptions(std::string(table));
}
std::vector<std::string> Connection::IndexesWithStatistics() { return engine_->IndexesWithStatistics(); }

// Each quote in the repaired text is doubled; for example, O'Neil becomes 'O''Neil'.
std::string Q(std::string_view text) {
  // Repaired first: a lone lead byte before a quote could otherwise take the quote
  // for its second byte on the way to UTF-8 and end the literal early.
  const std::string valid = RepairGbk(text);
  std::string r;
  r.reserve(valid.size() + 2);
  r += '\'';
  for (char c : valid) {
    if (c == '\'') r += '\'';
    r += c;
  }
  r += '\'';
  return r;
}

// For example, a value formatted as 2024-01-02 03:04:05 becomes #2024-01-02 03:04:05#.
std::string JetDate(DateTime t) { return "#" + FormatDateTimeFull(t) + "#"; }
