// Q, the Jet dialect layer and SQLite's parser. For any two texts, a statement built
// with Q keeps the structure it was built with: the insert adds one row, the literal
// reads back as the repaired text, and the update by that text touches exactly the
// rows holding it. Any other text, taken as a whole statement, is translated and
// prepared (never run) without a fault.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/jet_sql.h"

namespace {

Connection& Db() {
  static std::unique_ptr<Connection> db = [] {
    const std::string path = "/dev/shm/store_quoting_fuzz_" + std::to_string(::getpid()) + ".mdb";
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    Connection::CreateEmpty(path);
    auto c = std::make_unique<Connection>(path);
    c->Execute("create table t(id int identity(1,1) primary key, a nvarchar(200), b nvarchar(200))");
    return c;
  }();
  return *db;
}

bool SameNoCase(const std::string& x, const std::string& y) {
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(x[i]) != lower(y[i])) return false;
  }
  return true;
}

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "property broken: %s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string a = in.ConsumeRandomLengthString(300);
  const std::string b = in.ConsumeRandomLengthString(300);
  const std::string statement = in.ConsumeRemainingBytesAsString();
  Connection& db = Db();

  db.Execute("delete from t");
  db.Execute("insert into t(a,b) values('keep','keep')");
  if (db.Execute("insert into t(a,b) values(" + Q(a) + "," + Q(b) + ")") != 1) Fail("insert", a + "|" + b);
  const std::string id = std::to_string(db.LastInsertId());
  Recordset rs = db.Open("select a,b from t where id=" + id);
  if (rs.Eof()) Fail("row missing", a);
  const std::string ra = RepairGbk(a), rb = RepairGbk(b);
  if (rs.FieldAt(0).AsString() != ra) Fail("literal a reads back", a + " -> " + rs.FieldAt(0).AsString());
  if (rs.FieldAt(1).AsString() != rb) Fail("literal b reads back", b + " -> " + rs.FieldAt(1).AsString());
  // Text columns compare without ASCII case, as Jet's did.
  const int expected = 1 + (SameNoCase(ra, "keep") ? 1 : 0);
  if (db.Execute("update t set b='z' where a=" + Q(a)) != expected) Fail("update by text", a);
  if (db.Open("select count(1) from t where b='z' and a=" + Q(a) + " and id>0").FieldAt(0).AsInt() != expected)
    Fail("count by text", a);

  // Any statement: translated, and prepared when the translation gives one.
  const JetTranslation t = TranslateJet(GbkToUtf8(statement));
  if (t.kind == JetTranslation::Kind::Statement) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.Handle(), t.sql.c_str(), static_cast<int>(t.sql.size()), &st, nullptr);
    sqlite3_finalize(st);
  }
  return 0;
}
