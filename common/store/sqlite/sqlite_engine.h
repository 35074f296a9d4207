#pragma once
// The SQLite engine: news.mdb, a file in the program folder (WAL journal, a busy
// time-out, one connection per thread), the default of one desk.
#include <memory>
#include <string>

#include "common/store/store_engine.h"

struct sqlite3;

class SqliteEngine : public StoreEngine {
 public:
  // Opens an existing database file; throws StoreError when it is missing or unusable.
  explicit SqliteEngine(const std::string& path);
  // Closing lets SQLite refresh the planner's statistics (see ~Connection).
  ~SqliteEngine() override;

  static void CreateEmpty(const std::string& path);
  sqlite3* Handle() const { return db_; }
  // The journal a large write (an index build, a purge) leaves is cut back to this size
  // when the journal next starts over, instead of keeping its largest size for good.
  static constexpr long long kJournalSizeLimit = 16LL << 20;

  JetTarget Target() const override { return JetTarget::Sqlite; }
  // Word searches and whole-archive counts read the full-text index and the kept
  // counts where that is cheaper (fulltext_plan.h).
  void PlanQuery(JetTranslation& tr) override;
  int Execute(const JetTranslation& tr, std::string_view jet) override;
  void Query(const JetTranslation& tr, std::string_view jet, Recordset::Impl& out) override;
  std::unique_ptr<RowStream> Stream(const JetTranslation& tr, std::string_view jet,
                                    const std::vector<std::string>& fields, Recordset::Impl& out) override;
  int ExecuteBound(const std::string& sqlUtf8, const std::vector<Value>& values) override;
  std::vector<Value> ReadInsertedRow(const std::string& tableUtf8, const std::vector<std::string>& names) override;
  std::int64_t LastInsertId() override;
  std::vector<Connection::ColumnInfo> TableColumns(const std::string& tableUtf8) override;
  std::vector<std::string> TableNames() override;
  std::vector<std::string> IndexNames() override;
  std::vector<std::string> IndexesWithStatistics() override;
  std::string CatalogueName(const std::string& tableUtf8) const override { return tableUtf8; }
  void Begin() override;
  void Commit() override;
  void Rollback() override;
  void ForgetStatements() override;
  std::unique_ptr<StoreClaims> MakeClaims() override;

 private:
  struct Statements;
  std::vector<std::string> CatalogueNames(const char* sql);
  // SQLite text that reads only `fields` (GBK names) of the rows of `query` (SQLite
  // text) by the same plan; "" when there is no such text.
  std::string FieldsOnly(const std::string& query, const std::vector<std::string>& fields);
  void RunPlain(const char* sql);

  std::string path_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> statements_;
};
