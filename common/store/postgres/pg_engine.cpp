#include "common/store/postgres/pg_engine.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "common/core/gbk.h"
#include "common/store/postgres/pg_claims.h"
#include "common/store/postgres/pg_keyword_walks.h"
#include "common/store/postgres/pg_newest_ids_join.h"
#include "common/store/postgres/pg_unread_probe.h"
#include "common/store/postgres/pg_category_day_counts.h"
#include "common/store/postgres/pg_word_index.h"
#include "common/platform/clock.h"
#include "common/store/fulltext_plan.h"
#include "common/store/quoted_name.h"
#include "common/store/server_reach.h"

namespace {

// Type oids of the server's built-in types that are read as numbers or date-times.
constexpr size_t kPreparedStatements = 96;
// Texts run once whose second run would prepare them (their hashes).
constexpr size_t kMetTexts = 4096;
// The waits between attempts to reach a server that went away.
constexpr std::chrono::milliseconds kFirstReconnectWait{1000}, kLongestReconnectWait{16000};
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700, kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184;

std::string Lower(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool IsNumber(Oid t) {
  return t == kBool || t == kInt8 || t == kInt2 || t == kInt4 || t == kOid || t == kFloat4 || t == kFloat8 ||
         t == kNumeric;
}
bool IsDateTime(Oid t) { return t == kDate || t == kTime || t == kTimestamp || t == kTimestampTz; }

Value CellValue(const PGresult* res, int row, int col) {
  if (PQgetisnull(res, row, col)) return Value();
  const char* text = PQgetvalue(res, row, col);
  const int length = PQgetlength(res, row, col);
  switch (PQftype(res, col)) {
    case kBool:
      return Value(static_cast<std::int64_t>(text[0] == 't' ? 1 : 0));
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
      return Value(static_cast<std::int64_t>(std::strtoll(text, nullptr, 10)));
    case kNumeric:
      // sum() and avg() of whole numbers: whole numbers stay whole, as on the file.
      if (std::string_view(text, length).find_first_of(".eEN") == std::string_view::npos)
        return Value(static_cast<std::int64_t>(std::strtoll(text, nullptr, 10)));
      return Value(std::strtod(text, nullptr));
    case kFloat4:
    case kFloat8:
      return Value(std::strtod(text, nullptr));
    default:
      return Value::FromFileText(std::string(text, length));
  }
}

// Names and kinds of the result's columns. A computed column (no table behind it)
// that is text may hold a date-time too, as on the file.
void DescribeColumns(const PGresult* res, Recordset::Impl& impl) {
  const int n = PQnfields(res);
  for (int i = 0; i < n; ++i) {
    impl.names.push_back(Utf8ToGbk(PQfname(res, i)));
    const Oid type = PQftype(res, i);
    impl.isDate.push_back(IsDateTime(type) || (PQftable(res, i) == InvalidOid && !IsNumber(type)));
  }
}

std::string ServerMessage(PGconn* conn, const PGresult* res) {
  std::string msg = res ? PQresultErrorMessage(res) : "";
  if (msg.empty()) msg = PQerrorMessage(conn);
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
  return Utf8ToGbk(msg);
}

// A text value as the server takes it: UTF-8 without NUL (which no server text holds;
// it becomes '?', as Q repairs a NUL in a literal).
std::string ServerText(const Value& v) {
  std::string utf8;
  if (const std::string* pending = v.PendingFileText())
    utf8 = *pending;
  else
    utf8 = GbkToUtf8(std::get<std::string>(v.raw()));
  for (char& c : utf8)
    if (c == '\0') c = '?';
  return utf8;
}

// The recordset's text ('?' marks, "col IS ?", "WHERE 1") in PostgreSQL's words.
std::string BoundText(const std::string& sql) {
  std::string out;
  int mark = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    if (sql.compare(i, 5, " IS ?") == 0) {
      out += " IS NOT DISTINCT FROM $" + std::to_string(++mark);
      i += 4;
    } else if (sql[i] == '?') {
      out += "$" + std::to_string(++mark);
    } else {
      out += sql[i];
    }
  }
  const std::string always = " WHERE 1";
  if (out.size() >= always.size() && out.compare(out.size() - always.size(), always.size(), always) == 0)
    out += "=1";
  return out;
}

// The table an insert writes ("insert into T ..."), lower case, or "".
std::string InsertTarget(const std::string& sql) {
  size_t i = sql.find_first_not_of(" \t\r\n(");
  if (i == std::string::npos || Lower(sql.substr(i, 6)) != "insert") return {};
  i = sql.find_first_not_of(" \t\r\n", i + 6);
  if (i == std::string::npos || Lower(sql.substr(i, 4)) != "into") return {};
  i = sql.find_first_not_of(" \t\r\n", i + 4);
  if (i == std::string::npos) return {};
  std::string name;
  if (sql[i] == '"') {
    const size_t end = sql.find('"', i + 1);
    if (end == std::string::npos) return {};
    return sql.substr(i + 1, end - i - 1);
  }
  while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_' ||
                            static_cast<unsigned char>(sql[i]) >= 0x80))
    name += sql[i++];
  return Lower(name);
}

// Whether a statement only reads (a query), so that sending it again after the
// connection broke under it cannot do anything twice.
bool ReadsOnly(const std::string& sql) {
  const size_t i = sql.find_first_not_of(" \t\r\n(");
  return i != std::string::npos && Lower(sql.substr(i, 7)) == "select ";
}

class PgRowStream : public RowStream {
 public:
  explicit PgRowStream(std::shared_ptr<PGresult> res) : res_(std::move(res)) {}
  bool Next() override { return ++row_ < PQntuples(res_.get()); }
  void Read(int index, Value& into) override {
    if (!PQgetisnull(res_.get(), row_, index) && !IsNumber(PQftype(res_.get(), index)))
      into.AssignFileText(std::string_view(PQgetvalue(res_.get(), row_, index), PQgetlength(res_.get(), row_, index)));
    else
      into = CellValue(res_.get(), row_, index);
  }

 private:
  std::shared_ptr<PGresult> res_;
  int row_ = 0;
};

}  // namespace

namespace {

// Whether a connection string or URI carries a password (which belongs in ~/.pgpass
// or a service file, where libpq finds it, never in news.ini).
bool CarriesPassword(const std::string& conninfo) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  PQfreemem(error);
  bool password = false;
  for (PQconninfoOption* o = options; o && o->keyword; ++o)
    if (std::string(o->keyword) == "password" && o->val && *o->val) password = true;
  PQconninfoFree(options);
  return password;
}

}  // namespace

PgEngine::PgEngine(const std::string& conninfo) {
  const std::string utf8 = GbkToUtf8(conninfo);
  if (CarriesPassword(utf8))
    throw StoreError(Utf8ToGbk("news.ini 的 [store] server= 不能写密码，请写在 ~/.pgpass 或服务文件中"));
  // A server that does not answer is given up after a while, and a connection whose
  // server vanished from the network is found dead within about a minute; the
  // connection string's own settings come after these and win.
  const char* keywords[] = {"connect_timeout", "keepalives_idle", "keepalives_interval", "keepalives_count",
                            "dbname", nullptr};
  const char* values[] = {"10", "30", "10", "3", utf8.c_str(), nullptr};
  conn_ = PQconnectdbParams(keywords, values, 1);
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    const std::string msg = conn_ ? ServerMessage(conn_, nullptr) : std::string("out of memory");
    PQfinish(conn_);
    conn_ = nullptr;
    const std::string what = Utf8ToGbk("无法连接数据库服务器: ") + msg;
    NoteServerLost(what);
    throw StoreError(what, StoreError::Kind::ConnectionLost);
  }
  SetUpSession();
}

PgEngine::~PgEngine() {
  if (conn_) PQfinish(conn_);
}

void PgEngine::SetUpSession() {
  // The server's notices (e.g. "relation already exists, skipping") are no errors.
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  PQsetClientEncoding(conn_, "UTF8");
  keptCounts_ = -1;
  if (words_) words_->Forget();
  // Every run is planned for its own values: the programs' clock ($1) decides how
  // many items a date range holds, and a plan made once for any value (a generic
  // plan) may walk the whole archive where the range holds a few.
  PQclear(PQexec(conn_, "SET DateStyle=ISO; SET IntervalStyle=postgres; SET plan_cache_mode=force_custom_plan"));
  // Most of the programs' statements read a page of rows or what an index leads to.
  // A statement naming the index of terms reaches the estimate at which the server
  // compiles its plan to machine code (the terms' function is costly, pg_word_index.h),
  // which took about a second each time, longer than the statement.
  PQclear(PQexec(conn_, "SET jit=off"));
  workersOff_ = false;
  genericPlans_ = false;
  prepared_.clear();
}

void PgEngine::SuitPlans(const std::string& sql, bool hasValues) {
  // A statement without values is planned alike in either mode.
  if (!hasValues) return;
  const bool generic = pgplan::ReadsNewestIds(sql);
  if (generic == genericPlans_ || inTransaction_ || PQstatus(conn_) != CONNECTION_OK) return;
  PGresult* res = PQexec(conn_, generic ? "SET plan_cache_mode=force_generic_plan" : "SET plan_cache_mode=force_custom_plan");
  if (PQresultStatus(res) == PGRES_COMMAND_OK) genericPlans_ = generic;
  PQclear(res);
}

void PgEngine::SuitWorkers(const std::string& sql) {
  // By the same estimate a look-up in the index of terms got a parallel worker, whose
  // start took 50 ms, ten times the look-up's own work; the scan of a common word
  // keeps the workers the server gives it (it takes half the time with two), and so
  // does a count that reads a common word's many candidates.
  const bool lookUp = sql.find("newsdesk_terms(") != std::string::npos && !fulltext::ReadsCommonWordOnServer(sql);
  if (lookUp == workersOff_ || inTransaction_ || PQstatus(conn_) != CONNECTION_OK) return;
  PGresult* res =
      PQexec(conn_, lookUp ? "SET max_parallel_workers_per_gather=0" : "RESET max_parallel_workers_per_gather");
  if (PQresultStatus(res) == PGRES_COMMAND_OK) workersOff_ = lookUp;
  PQclear(res);
}

bool PgEngine::StillConnected() {
  if (PQstatus(conn_) != CONNECTION_OK) return false;
  // Whatever the server sent while no statement ran: its last word before it went
  // (read as a notice), then the end of the connection, which marks it bad.
  for (int reads = 0; reads < 4; ++reads) {
    pollfd fd{PQsocket(conn_), POLLIN, 0};
    if (fd.fd < 0 || poll(&fd, 1, 0) <= 0) break;
    if (!PQconsumeInput(conn_)) break;
    PQisBusy(conn_);
  }
  return PQstatus(conn_) == CONNECTION_OK;
}

bool PgEngine::Reconnected() {
  heldOff_ = false;
  if (inTransaction_) return false;  // the transaction is gone with the connection
  const auto now = std::chrono::steady_clock::now();
  // Another connection of this program found the server back: no need to wait.
  if (now < nextReconnect_ && ServerReturns() == returnsAtFailure_) {
    heldOff_ = true;
    return false;
  }
  PQreset(conn_);
  if (PQstatus(conn_) != CONNECTION_OK) {
    reconnectWait_ = std::clamp(reconnectWait_ * 2, kFirstReconnectWait, kLongestReconnectWait);
    nextReconnect_ = now + reconnectWait_;
    returnsAtFailure_ = ServerReturns();
    return false;
  }
  reconnectWait_ = std::chrono::milliseconds{0};
  nextReconnect_ = {};
  SetUpSession();
  NoteServerAnswered();
  return true;
}

void PgEngine::Lost(std::string_view forErrors) {
  std::string msg = ServerMessage(conn_, nullptr);
  if (msg.empty()) msg = Utf8ToGbk("与数据库服务器的连接已断开");
  lastState_ = "08006";
  if (!heldOff_) NoteServerLost(msg);
  heldOff_ = false;
  if (!forErrors.empty()) msg += ": " + std::string(forErrors);
  throw StoreError(msg, StoreError::Kind::ConnectionLost);
}

std::shared_ptr<PGresult> PgEngine::Run(const std::string& sql, const std::vector<const char*>& params,
                                        std::string_view forErrors) {
  for (int attempt = 0;; ++attempt) {
    if (!StillConnected() && !Reconnected()) Lost(forErrors);
    auto it = prepared_.find(sql);
    PGresult* res = nullptr;
    bool sent = true;  // whether the statement itself went to the server
    if (it == prepared_.end() && !MetBefore(sql)) {
      // A text met for the first time goes unnamed, parsed and run in one round trip:
      // most texts with spliced values are run once. One met again is prepared.
      res = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, params.data(), nullptr,
                         nullptr, 0);
    } else if (it == prepared_.end()) {
      // Statements with spliced values are many and used once: the server's list of
      // a connection's statements is emptied now and then, as the file's cache is.
      if (prepared_.size() >= kPreparedStatements) ForgetStatements();
      const std::string name = "s" + std::to_string(++named_);
      res = PQprepare(conn_, name.c_str(), sql.c_str(), static_cast<int>(params.size()), nullptr);
      if (PQresultStatus(res) == PGRES_COMMAND_OK) {
        PQclear(res);
        res = nullptr;
        it = prepared_.emplace(sql, name).first;
      } else {
        sent = false;
      }
    }
    if (!res)
      res = PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(params.size()), params.data(), nullptr,
                           nullptr, 0);
    const ExecStatusType status = PQresultStatus(res);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      NoteServerAnswered();
      return std::shared_ptr<PGresult>(res, PQclear);
    }
    if (PQstatus(conn_) != CONNECTION_OK) {
      // The connection broke under the statement. Outside a transaction, what was not
      // sent, or only reads, goes once more on a new connection; anything else is not
      // done as far as the caller knows.
      PQclear(res);
      if (attempt == 0 && !inTransaction_ && (!sent || ReadsOnly(sql)) && Reconnected()) continue;
      Lost(forErrors);
    }
    std::string msg = ServerMessage(conn_, res);
    const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    lastState_ = state ? state : "";
    const bool replan = state && std::string(state) == "0A000" && !inTransaction_;
    PQclear(res);
    if (attempt == 0 && replan) {  // another program changed a table a statement was prepared for
      ForgetStatements();
      continue;
    }
    if (!forErrors.empty()) msg += ": " + std::string(forErrors);
    throw StoreError(msg);
  }
}

bool PgEngine::MetBefore(const std::string& sql) {
  const size_t key = std::hash<std::string>()(sql);
  if (met_.count(key)) return true;
  if (met_.size() >= kMetTexts) met_.clear();
  met_.insert(key);
  return false;
}

std::string PgEngine::WithReturnedKey(const std::string& sql, std::string& table, bool wholeRow) {
  table = InsertTarget(sql);
  if (table.empty()) return sql;
  auto it = keys_.find(table);
  if (it == keys_.end()) {
    std::string key;
    for (const auto& c : TableColumns(table))
      if (c.primaryKey) key = c.name;
    it = keys_.emplace(table, key).first;
  }
  if (it->second.empty()) {
    table.clear();
    return sql;
  }
  return sql + (wholeRow ? " RETURNING *" : " RETURNING \"" + it->second + "\"");
}

void PgEngine::KeepReturnedKey(const std::shared_ptr<PGresult>& res, const std::string& table, bool wholeRow) {
  lastRow_.reset();
  if (table.empty() || PQresultStatus(res.get()) != PGRES_TUPLES_OK || PQntuples(res.get()) == 0) return;
  const int key = wholeRow ? PQfnumber(res.get(), ("\"" + keys_[table] + "\"").c_str()) : 0;
  if (key < 0 || (!wholeRow && PQnfields(res.get()) != 1)) return;
  lastId_ = std::strtoll(PQgetvalue(res.get(), PQntuples(res.get()) - 1, key), nullptr, 10);
  lastTable_ = table;
  if (wholeRow && PQntuples(res.get()) == 1) lastRow_ = res;
}

std::shared_ptr<PGresult> PgEngine::Insert(const std::string& sql, const std::vector<const char*>& params,
                                           std::string_view forErrors, const std::string& table) {
  try {
    return Run(sql, params, forErrors);
  } catch (const StoreError&) {
    // A row stored with an id of its own (an import, a test) leaves the identity
    // behind it: the identity moves past the ids in the table, and the row is tried once more.
    if (table.empty() || lastState_ != "23505" || inTransaction_) throw;
    const std::string sync = "SELECT setval(pg_get_serial_sequence($1, $2), (SELECT max(\"" + keys_[table] +
                             "\") FROM \"" + table + "\"))";
    Run(sync, {table.c_str(), keys_[table].c_str()}, "");
    return Run(sql, params, forErrors);
  }
}

void PgEngine::PlanQuery(JetTranslation& tr) {
  if (!tr.isQuery) return;
  if (tr.replan) tr.sql = tr.unplanned;  // planned on the lists as they are at this run
  if (std::string probe = pgplan::ProbeUnreadRows(tr.sql); !probe.empty()) {
    tr.sql = std::move(probe);
    return;
  }
  std::string planned = fulltext::PlanKeptCount(tr.sql);
  const bool byDay = planned.empty();
  if (byDay) planned = fulltext::PlanKeptDayCount(tr.sql);
  if (planned.empty()) {
    if (!words_) words_ = std::make_unique<PgServerWords>(*this);
    const std::string words = fulltext::PlanServerWords(tr.sql, *words_);
    // Where no word leads through the index of terms, the newest items of a category
    // are found on the time index first.
    std::string newest;
    if (words == tr.sql) {
      // The walks follow the category's keywords: asked again at every run, as another
      // member may have changed them since.
      newest = pgplan::NewestOfCategoryByKeyword(tr.sql, [&](const std::string& select) {
        tr.replan = true;
        tr.unplanned = tr.sql;
        std::vector<fulltext::KeywordWalk> walks;
        auto res = Run(select, {}, "");
        for (int r = 0; r < PQntuples(res.get()); ++r)
          walks.push_back({PQgetvalue(res.get(), r, 0), PQgetvalue(res.get(), r, 1)});
        return walks;
      });
      if (newest.empty()) newest = fulltext::PlanServerNewestOfCategory(tr.sql);
    }
    tr.sql = newest.empty() ? words : pgplan::JoinNewestIds(newest);
    return;
  }
  if (keptCounts_ < 0) {
    auto res = Run("SELECT relname FROM pg_class WHERE relname IN ('newstab_counts', 'newstab_daycounts') AND "
                   "relnamespace = current_schema()::regnamespace",
                   {}, "");
    keptCounts_ = 0;
    for (int r = 0; r < PQntuples(res.get()); ++r)
      keptCounts_ |= std::string(PQgetvalue(res.get(), r, 0)) == "newstab_counts" ? kWholeCounts : kDayCounts;
  }
  if (keptCounts_ & (byDay ? kDayCounts : kWholeCounts))
    tr.sql = byDay ? pgplan::ReadCategoryDayCountsPerKeyword(planned) : std::move(planned);
}

int PgEngine::Execute(const JetTranslation& tr, std::string_view jet) {
  const std::string now = FormatDateTimeFull(Now());
  std::vector<const char*> params;
  if (tr.usesNow) params.push_back(now.c_str());
  std::string table;
  const std::string sql = WithReturnedKey(tr.sql, table, false);
  SuitPlans(sql, !params.empty());
  auto res = table.empty() ? Run(sql, params, jet) : Insert(sql, params, jet, table);
  KeepReturnedKey(res, table, false);
  return std::atoi(PQcmdTuples(res.get()));
}

void PgEngine::Query(const JetTranslation& tr, std::string_view jet, Recordset::Impl& out) {
  // "... where 1=2", the programs' empty set to append a row to, has no rows to ask
  // the server for once its columns are known (until the schema changes).
  const bool empty = NeverHasRows(tr.sql);
  if (empty) {
    auto known = emptySets_.find(tr.sql);
    if (known != emptySets_.end()) {
      out.names = known->second.names;
      out.isDate = known->second.isDate;
      return;
    }
  }
  const std::string now = FormatDateTimeFull(Now());
  std::vector<const char*> params;
  if (tr.usesNow) params.push_back(now.c_str());
  SuitWorkers(tr.sql);
  SuitPlans(tr.sql, !params.empty());
  auto res = Run(tr.sql, params, jet);
  DescribeColumns(res.get(), out);
  if (empty && PQntuples(res.get()) == 0) emptySets_[tr.sql] = {out.names, out.isDate};
  const int rows = PQntuples(res.get()), cols = PQnfields(res.get());
  out.rows.reserve(rows);
  for (int r = 0; r < rows; ++r) {
    std::vector<Value> row;
    row.reserve(cols);
    for (int c = 0; c < cols; ++c) row.push_back(CellValue(res.get(), r, c));
    out.rows.push_back(std::move(row));
  }
}

std::unique_ptr<RowStream> PgEngine::Stream(const JetTranslation& tr, std::string_view jet,
                                            const std::vector<std::string>& fields, Recordset::Impl& out) {
  // The server sends the rows of the whole query; the walk converts only the
  // fields it reads.
  const std::string now = FormatDateTimeFull(Now());
  std::vector<const char*> params;
  if (tr.usesNow) params.push_back(now.c_str());
  // Named fields: the query as it is, as the source of only these columns. The query
  // is planned as written (a select in FROM with its own order and limit is not
  // merged into the outer one), and the server sends only what the walk reads.
  // Outside a transaction only, which a refused narrowing (a field the query does
  // not name once) would end; the whole query is then run instead.
  SuitWorkers(tr.sql);
  SuitPlans(tr.sql, !params.empty());
  std::shared_ptr<PGresult> res;
  if (!fields.empty() && !inTransaction_) {
    std::string narrowed = "SELECT ";
    for (size_t i = 0; i < fields.size(); ++i) narrowed += (i ? "," : "") + QuotedName(Lower(GbkToUtf8(fields[i])));
    narrowed += " FROM (" + tr.sql + "\n) AS fields_read";
    try {
      res = Run(narrowed, params, jet);
    } catch (const StoreError& e) {
      if (e.ConnectionLost()) throw;
    }
  }
  if (!res) res = Run(tr.sql, params, jet);
  DescribeColumns(res.get(), out);
  if (PQntuples(res.get()) == 0) return nullptr;
  return std::make_unique<PgRowStream>(std::move(res));
}

int PgEngine::ExecuteBound(const std::string& sqlUtf8, const std::vector<Value>& values) {
  std::vector<std::string> texts(values.size());
  std::vector<const char*> params(values.size(), nullptr);
  for (size_t i = 0; i < values.size(); ++i) {
    const Value& v = values[i];
    if (v.PendingFileText() == nullptr) {
      const auto& raw = v.raw();
      if (std::holds_alternative<std::monostate>(raw)) continue;
      if (auto n = std::get_if<std::int64_t>(&raw)) {
        texts[i] = std::to_string(*n);
      } else if (auto d = std::get_if<double>(&raw)) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        texts[i] = buf;
      } else {
        texts[i] = ServerText(v);
      }
    } else {
      texts[i] = ServerText(v);
    }
    params[i] = texts[i].c_str();
  }
  std::string table;
  // A recordset's new row comes back whole, for its id and defaults (ReadInsertedRow).
  const std::string sql = WithReturnedKey(BoundText(sqlUtf8), table, true);
  auto res = table.empty() ? Run(sql, params, Utf8ToGbk(sqlUtf8)) : Insert(sql, params, Utf8ToGbk(sqlUtf8), table);
  KeepReturnedKey(res, table, true);
  return std::atoi(PQcmdTuples(res.get()));
}

std::vector<Value> PgEngine::ReadInsertedRow(const std::string& tableUtf8, const std::vector<std::string>& names) {
  const std::string table = CatalogueName(tableUtf8);
  auto key = keys_.find(table);
  if (lastTable_ != table || key == keys_.end() || key->second.empty()) return {};
  if (lastRow_) {  // the insert returned the row
    std::vector<Value> row;
    for (const auto& name : names) {
      const int c = PQfnumber(lastRow_.get(), ("\"" + name + "\"").c_str());
      if (c < 0) break;
      row.push_back(CellValue(lastRow_.get(), 0, c));
    }
    if (row.size() == names.size()) return row;
  }
  std::string sql = "SELECT ";
  for (size_t i = 0; i < names.size(); ++i) sql += (i ? ",\"" : "\"") + names[i] + "\"";
  sql += " FROM \"" + table + "\" WHERE \"" + key->second + "\"=$1";
  const std::string id = std::to_string(lastId_);
  auto res = Run(sql, {id.c_str()}, Utf8ToGbk(sql));
  std::vector<Value> row;
  if (PQntuples(res.get()) == 1)
    for (int c = 0; c < PQnfields(res.get()); ++c) row.push_back(CellValue(res.get(), 0, c));
  return row;
}

std::string PgEngine::CatalogueName(const std::string& tableUtf8) const { return Lower(tableUtf8); }

std::vector<Connection::ColumnInfo> PgEngine::TableColumns(const std::string& tableUtf8) {
  static const std::string sql =
      "SELECT a.attname, format_type(a.atttypid, a.atttypmod), "
      "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisprimary AND a.attnum = ANY(i.indkey)) "
      "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
      "WHERE c.relname = $1 AND c.relnamespace = current_schema()::regnamespace AND a.attnum > 0 "
      "AND NOT a.attisdropped ORDER BY a.attnum";
  const std::string name = CatalogueName(tableUtf8);
  auto res = Run(sql, {name.c_str()}, "");
  std::vector<Connection::ColumnInfo> cols;
  for (int r = 0; r < PQntuples(res.get()); ++r) {
    Connection::ColumnInfo c;
    c.name = PQgetvalue(res.get(), r, 0);
    c.type = Lower(PQgetvalue(res.get(), r, 1));
    if (c.type == "smallint") c.type = "bit";  // the dialect's bit columns (jet_sql)
    c.primaryKey = PQgetvalue(res.get(), r, 2)[0] == 't';
    cols.push_back(std::move(c));
  }
  return cols;
}

std::vector<std::string> PgEngine::NamesOf(const char* sql) {
  auto res = Run(sql, {}, sql);
  std::vector<std::string> names;
  for (int r = 0; r < PQntuples(res.get()); ++r) names.push_back(Utf8ToGbk(PQgetvalue(res.get(), r, 0)));
  return names;
}

std::vector<std::string> PgEngine::TableNames() {
  return NamesOf(
      "SELECT relname FROM pg_class WHERE relnamespace = current_schema()::regnamespace "
      "AND relkind IN ('r','v','p','m') ORDER BY relname");
}

std::vector<std::string> PgEngine::IndexNames() {
  // Our indexes, not those that back a key.
  return NamesOf(
      "SELECT c.relname FROM pg_class c WHERE c.relnamespace = current_schema()::regnamespace "
      "AND c.relkind = 'i' AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = c.oid) "
      "ORDER BY c.relname");
}

std::vector<std::string> PgEngine::TableOptions(const std::string& tableUtf8) {
  const std::string name = CatalogueName(tableUtf8);
  auto res = Run("SELECT unnest(reloptions) FROM pg_class WHERE relname = $1 AND relkind = 'r' AND "
                 "relnamespace = current_schema()::regnamespace",
                 {name.c_str()}, "");
  std::vector<std::string> options;
  for (int r = 0; r < PQntuples(res.get()); ++r) options.emplace_back(PQgetvalue(res.get(), r, 0));
  return options;
}

std::vector<std::pair<std::string, std::string>> PgEngine::IndexDefinitions() {
  static const std::string sql =
      "SELECT c.relname, CASE WHEN i.indisvalid THEN pg_get_indexdef(c.oid) ELSE '' END "
      "FROM pg_class c JOIN pg_index i ON i.indexrelid = c.oid "
      "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind = 'i' "
      "AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = c.oid) ORDER BY c.relname";
  auto res = Run(sql, {}, "");
  std::vector<std::pair<std::string, std::string>> definitions;
  for (int r = 0; r < PQntuples(res.get()); ++r)
    definitions.emplace_back(PQgetvalue(res.get(), r, 0), PQgetvalue(res.get(), r, 1));
  return definitions;
}

void PgEngine::Begin() {
  SuitPlans("", true);  // a transaction's statements are each planned for their values
  Run("BEGIN", {}, "BEGIN");
  inTransaction_ = true;
}

void PgEngine::Commit() {
  std::shared_ptr<PGresult> res;
  try {
    res = Run("COMMIT", {}, "COMMIT");
  } catch (const StoreError&) {
    inTransaction_ = false;  // ended either way: a lost connection took it with it
    throw;
  }
  inTransaction_ = false;
  // A transaction in which a statement failed ends rolled back.
  if (std::string(PQcmdStatus(res.get())) == "ROLLBACK") throw StoreError("ROLLBACK");
}

void PgEngine::Rollback() {
  inTransaction_ = false;
  if (PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
}

std::unique_ptr<StoreClaims> PgEngine::MakeClaims() { return std::make_unique<PgClaims>(*this); }

bool PgEngine::NeverHasRows(const std::string& sql) {
  size_t end = sql.find_last_not_of(" \t\r\n;");
  if (end == std::string::npos || end < 10) return false;
  const std::string text = Lower(sql);
  return text.compare(end - 9, 10, " where 1=2") == 0 && text.find("union") == std::string::npos;
}

void PgEngine::ForgetStatements() {
  emptySets_.clear();
  if (!prepared_.empty() && PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "DEALLOCATE ALL"));
  prepared_.clear();
  keys_.clear();
  keptCounts_ = -1;
  if (words_) words_->Forget();
}

bool PgEngine::Notify(const std::string& channelUtf8) {
  Run("SELECT pg_notify($1, '')", {channelUtf8.c_str()}, "NOTIFY");
  return true;
}

bool PgEngine::Listen(const std::string& channelUtf8) {
  char* quoted = PQescapeIdentifier(conn_, channelUtf8.data(), channelUtf8.size());
  if (!quoted) throw StoreError(ServerMessage(conn_, nullptr));
  const std::string sql = std::string("LISTEN ") + quoted;
  PQfreemem(quoted);
  Run(sql, {}, "LISTEN");
  return true;
}

int PgEngine::TakeNotifications() {
  int taken = 0;
  while (PGnotify* n = PQnotifies(conn_)) {
    PQfreemem(n);
    ++taken;
  }
  return taken;
}

int PgEngine::WaitForNotifications(int timeoutMs) {
  // Some may have come in with the answer to an earlier statement.
  if (const int already = TakeNotifications()) return already;
  const auto lost = [this] { return StoreError(Utf8ToGbk("与数据库服务器的连接已断开: ") + ServerMessage(conn_, nullptr)); };
  if (PQstatus(conn_) != CONNECTION_OK || PQsocket(conn_) < 0) throw lost();
  pollfd socket{PQsocket(conn_), POLLIN, 0};
  if (poll(&socket, 1, timeoutMs) <= 0) return 0;  // time-out, or a signal
  // The server's end of a lost connection reads as input too: libpq then marks it bad.
  if (!PQconsumeInput(conn_) || PQstatus(conn_) != CONNECTION_OK) throw lost();
  return TakeNotifications();
}
