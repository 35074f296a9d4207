#include "common/store/postgres/pg_table_copy.h"

#include <libpq-fe.h>

#include <memory>

#include "common/core/gbk.h"
#include "common/store/quoted_name.h"
#include "common/store/store_error.h"

namespace {

constexpr size_t kSendAt = 1 << 20;  // bytes of rows gathered before they go to the server

std::string Message(PGconn* conn, const PGresult* res) {
  std::string msg = res ? PQresultErrorMessage(res) : "";
  if (msg.empty()) msg = PQerrorMessage(conn);
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
  return Utf8ToGbk(msg);
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

Result Checked(PGconn* conn, PGresult* res, ExecStatusType wanted) {
  Result r(res, PQclear);
  if (PQresultStatus(res) != wanted) throw StoreError(Message(conn, res));
  return r;
}

// A value in COPY's text form: backslash, tab and line ends escaped.
void AppendCopyText(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

}  // namespace

PgTableCopy::PgTableCopy(const std::string& conninfo) {
  conn_ = PQconnectdb(conninfo.c_str());
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    const std::string msg = conn_ ? Message(conn_, nullptr) : std::string("out of memory");
    PQfinish(conn_);
    conn_ = nullptr;
    throw StoreError(Utf8ToGbk("无法连接数据库服务器: ") + msg);
  }
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  PQsetClientEncoding(conn_, "UTF8");
  Exec("SET DateStyle=ISO");
}

PgTableCopy::~PgTableCopy() {
  if (conn_) PQfinish(conn_);  // a transaction still open ends rolled back
}

void PgTableCopy::Exec(const std::string& sql) { Checked(conn_, PQexec(conn_, sql.c_str()), PGRES_COMMAND_OK); }

void PgTableCopy::Begin() { Exec("BEGIN"); }

void PgTableCopy::Commit() {
  Result res = Checked(conn_, PQexec(conn_, "COMMIT"), PGRES_COMMAND_OK);
  // A transaction in which a statement failed ends rolled back.
  if (std::string(PQcmdStatus(res.get())) == "ROLLBACK") throw StoreError("ROLLBACK");
}

void PgTableCopy::Rollback() {
  if (PQtransactionStatus(conn_) == PQTRANS_ACTIVE) {  // inside a COPY: end it as failed
    PQputCopyEnd(conn_, "rolled back");
    while (PGresult* res = PQgetResult(conn_)) PQclear(res);
  }
  PQclear(PQexec(conn_, "ROLLBACK"));
  buffer_.clear();
}

std::vector<PgTableCopy::Column> PgTableCopy::Columns(const std::string& table) {
  const char* sql =
      "SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attidentity <> '' "
      "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
      "WHERE c.relname = $1 AND c.relkind = 'r' AND c.relnamespace = current_schema()::regnamespace "
      "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum";
  const char* params[] = {table.c_str()};
  Result res = Checked(conn_, PQexecParams(conn_, sql, 1, nullptr, params, nullptr, nullptr, 0), PGRES_TUPLES_OK);
  std::vector<Column> columns;
  for (int r = 0; r < PQntuples(res.get()); ++r) {
    Column c;
    c.name = PQgetvalue(res.get(), r, 0);
    const std::string type = PQgetvalue(res.get(), r, 1);
    if (type.rfind("timestamp", 0) == 0 || type == "date" || type.rfind("time", 0) == 0)
      c.kind = Column::Kind::DateTime;
    else if (type == "integer" || type == "bigint" || type == "smallint" || type.rfind("numeric", 0) == 0 ||
             type == "real" || type == "double precision")
      c.kind = Column::Kind::Number;
    c.identity = PQgetvalue(res.get(), r, 2)[0] == 't';
    columns.push_back(std::move(c));
  }
  return columns;
}

void PgTableCopy::Lock(const std::vector<std::string>& tables) {
  std::string list;
  for (const auto& t : tables) list += (list.empty() ? "" : ",") + QuotedName(t);
  if (!list.empty()) Exec("LOCK TABLE " + list + " IN EXCLUSIVE MODE");
}

std::int64_t PgTableCopy::Count(const std::string& table) {
  Result res = Checked(conn_, PQexec(conn_, ("SELECT count(*) FROM " + QuotedName(table)).c_str()), PGRES_TUPLES_OK);
  return std::stoll(PQgetvalue(res.get(), 0, 0));
}

void PgTableCopy::Clear(const std::string& table) { Exec("DELETE FROM " + QuotedName(table)); }

void PgTableCopy::Start(const std::string& table, const std::vector<std::string>& columns) {
  std::string list;
  for (const auto& c : columns) list += (list.empty() ? "" : ",") + QuotedName(c);
  Checked(conn_, PQexec(conn_, ("COPY " + QuotedName(table) + "(" + list + ") FROM STDIN").c_str()), PGRES_COPY_IN);
  buffer_.clear();
}

void PgTableCopy::Row(const std::vector<std::optional<std::string>>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) buffer_ += '\t';
    if (values[i])
      AppendCopyText(buffer_, *values[i]);
    else
      buffer_ += "\\N";
  }
  buffer_ += '\n';
  if (buffer_.size() >= kSendAt) Flush();
}

void PgTableCopy::Flush() {
  if (!buffer_.empty() && PQputCopyData(conn_, buffer_.data(), static_cast<int>(buffer_.size())) != 1)
    throw StoreError(Message(conn_, nullptr));
  buffer_.clear();
}

void PgTableCopy::Finish() {
  Flush();
  if (PQputCopyEnd(conn_, nullptr) != 1) throw StoreError(Message(conn_, nullptr));
  std::string failure;
  while (PGresult* res = PQgetResult(conn_)) {
    if (PQresultStatus(res) != PGRES_COMMAND_OK && failure.empty()) failure = Message(conn_, res);
    PQclear(res);
  }
  if (!failure.empty()) throw StoreError(failure);
}

void PgTableCopy::MoveIdentityPast(const std::string& table, const std::string& column) {
  // The next number is one past the largest copied (1 for an empty table).
  const std::string sql = "SELECT setval(pg_get_serial_sequence($1, $2), COALESCE((SELECT max(" + QuotedName(column) +
                          ") FROM " + QuotedName(table) + "), 0) + 1, false)";
  const std::string quotedTable = QuotedName(table);
  const char* params[] = {quotedTable.c_str(), column.c_str()};
  Checked(conn_, PQexecParams(conn_, sql.c_str(), 2, nullptr, params, nullptr, nullptr, 0), PGRES_TUPLES_OK);
}
