#pragma once
// One database engine behind Connection. Connection keeps what every engine shares
// (the Jet dialect's translation cache, the programs' GBK text, recordsets); an
// engine runs its own dialect's text and reads its own catalogue. The engines are
// SQLite (sqlite/, the file of one desk) and PostgreSQL (postgres/, a server for a
// team); a third derives from StoreEngine, adds its JetTarget, and is chosen where
// Connection is opened (connection.cpp).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/store/claims.h"
#include "common/store/connection.h"
#include "common/store/jet_sql.h"
#include "common/store/recordset_impl.h"

// The rows of a forward-only recordset, one at a time.
class RowStream {
 public:
  virtual ~RowStream() = default;
  // On to the next row; false when there is none. Throws StoreError.
  virtual bool Next() = 0;
  // Field `index` of the current row into `into` (text converted to GBK).
  virtual void Read(int index, Value& into) = 0;
};

class StoreEngine {
 public:
  virtual ~StoreEngine() = default;
  virtual JetTarget Target() const = 0;
  // The engine's own choice of plan for a translated statement (the statement's
  // rows stay the same); most engines leave it as it is.
  virtual void PlanQuery(JetTranslation&) {}

  // A translated statement; `jet` (GBK) names it in errors. Returns changed rows.
  virtual int Execute(const JetTranslation& tr, std::string_view jet) = 0;
  // A translated query, every row into `out` (names, isDate, rows).
  virtual void Query(const JetTranslation& tr, std::string_view jet, Recordset::Impl& out) = 0;
  // A translated query, walked row by row; `out` receives the names and isDate,
  // the stream stands on the first row. `fields` (GBK) may narrow what is read.
  virtual std::unique_ptr<RowStream> Stream(const JetTranslation& tr, std::string_view jet,
                                            const std::vector<std::string>& fields, Recordset::Impl& out) = 0;

  // The recordset's own writes: text with '?' marks and "col IS ?" conditions, bound values.
  virtual int ExecuteBound(const std::string& sqlUtf8, const std::vector<Value>& values) = 0;
  // Columns `names` of the row of `tableUtf8` that the last insert made.
  virtual std::vector<Value> ReadInsertedRow(const std::string& tableUtf8, const std::vector<std::string>& names) = 0;
  virtual std::int64_t LastInsertId() = 0;

  // The catalogue (UTF-8 names).
  virtual std::vector<Connection::ColumnInfo> TableColumns(const std::string& tableUtf8) = 0;
  virtual std::vector<std::string> TableNames() = 0;
  virtual std::vector<std::string> IndexNames() = 0;
  virtual std::vector<std::string> IndexesWithStatistics() = 0;
  // Our indexes with their definitions (Connection::IndexDefinitions); none by default.
  virtual std::vector<std::pair<std::string, std::string>> IndexDefinitions() { return {}; }
  // A table's storage settings (Connection::TableOptions); none by default.
  virtual std::vector<std::string> TableOptions(const std::string& /*tableUtf8*/) { return {}; }
  // The name a table has in the catalogue, for a name as a statement wrote it.
  virtual std::string CatalogueName(const std::string& tableUtf8) const = 0;

  // A write transaction; Begin waits for other writers as patiently as a statement.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;

  // Prepared statements must go: the schema changed.
  virtual void ForgetStatements() = 0;

  // The claims of work shared by several collectors, in this engine's form (claims.h).
  virtual std::unique_ptr<StoreClaims> MakeClaims() = 0;
  // Notifications between the programs that share the store. An engine without them
  // (the file: its programs count for themselves) keeps these defaults, which say so.
  // Notify: a notification on `channelUtf8`, sent at the commit of the transaction
  // (at once outside one), never after a rollback; false when not supported.
  virtual bool Notify(const std::string& /*channelUtf8*/) { return false; }
  // Listen: from now on this connection receives the notifications of `channelUtf8`;
  // false when not supported.
  virtual bool Listen(const std::string& /*channelUtf8*/) { return false; }
  // The notifications received, waiting up to `timeoutMs` for the first; 0 when none
  // came. Throws StoreError when the connection is lost (listening then ends with it).
  virtual int WaitForNotifications(int /*timeoutMs*/) { return 0; }
};
