/*
 * Keeps one ThrowawayCluster per test program behind a static that is made on first use, hands out
 * numbered databases on it, and lets each test choose between the file store and a server
 * database. Get starts the cluster on its first call; a failed start leaves it null for good and
 * keeps the reason. NewShippedDatabase builds the template database once and copies it on every
 * call.
 */
#include "tests/support/pg_cluster.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "common/store/connection.h"
#include "common/store/upgrade_schema.h"
#include "common/util/ini.h"
#include "tests/support/temp_program_folder.h"

namespace {

// A function-local static, so SkipReason can be read before Get or without it, whatever the order
// of static setup.
std::string& Reason() {
  static std::string reason;
  return reason;
}

}  // namespace

std::string StoreKindName(StoreKind kind) { return kind == StoreKind::File ? "File" : "Server"; }

PgCluster* PgCluster::Get() {
  // Made once, on the first call; the cluster is destroyed at program exit, which stops and
  // removes it.
  static std::unique_ptr<PgCluster> cluster = [] {
    std::unique_ptr<PgCluster> c(new PgCluster);
    // A socket in the cluster's folder only, fast and not crash-safe.
    if (!c->cluster_.Start(ThrowawayCluster::Shape{})) {
      Reason() = c->cluster_.Reason();
      c.reset();
    }
    return c;
  }();
  return cluster.get();
}

const std::string& PgCluster::SkipReason() { return Reason(); }

bool PgCluster::Stop() { return cluster_.Stop(); }

bool PgCluster::Resume() { return cluster_.Resume(); }

PgCluster::~PgCluster() = default;

void PgCluster::Admin(const std::string& sql) {
  const std::string failure = cluster_.Admin(sql);
  if (!failure.empty()) throw std::runtime_error(failure);
}

std::string PgCluster::NewEmptyDatabase() {
  // The counter is shared with NewShippedDatabase, so the names desk1, desk2, ... never repeat
  // within one program.
  const std::string name = "desk" + std::to_string(++databases_);
  Admin("CREATE DATABASE " + name);
  return cluster_.Conninfo(name);
}

std::string PgCluster::NewShippedDatabase() {
  if (!shippedMade_) {
    // A leftover template is dropped first, and the schema is brought up to date only once; every
    // database after that is a copy made with TEMPLATE.
    Admin("DROP DATABASE IF EXISTS shipped");
    Admin("CREATE DATABASE shipped");
    Connection db(StoreLocation{"", cluster_.Conninfo("shipped")});
    std::string failure;
    if (!UpgradeSchema(db, [&](const std::string& m) { failure = m; })) throw std::runtime_error(failure);
    shippedMade_ = true;
  }
  const std::string name = "desk" + std::to_string(++databases_);
  Admin("CREATE DATABASE " + name + " TEMPLATE shipped");
  return cluster_.Conninfo(name);
}

std::string PgCluster::AsUser(const std::string& conninfo, const std::string& user) {
  return cluster_.AsUser(conninfo, user);
}

StoreLocation UseServer(const TempProgramFolder& folder, const std::string& conninfo) {
  WriteIniSetting(folder.Path(), "store", "server", conninfo);
  return StoreLocationIn(folder.Path());
}

std::unique_ptr<Connection> OpenTestStore(const TempProgramFolder& folder) {
  // Only the exact value "server" picks the server; an unset variable or any other value uses the
  // file.
  const char* kind = std::getenv("NEWSDESK_TEST_STORE");
  return OpenStore(kind && std::string(kind) == "server" ? StoreKind::Server : StoreKind::File, folder);
}

std::unique_ptr<Connection> OpenStore(StoreKind kind, const TempProgramFolder& folder) {
  if (kind == StoreKind::File) return std::make_unique<Connection>(folder.DbPath());
  PgCluster* cluster = PgCluster::Get();
  if (!cluster) return nullptr;
  return std::make_unique<Connection>(UseServer(folder, cluster->NewShippedDatabase()));
}

FixtureStore::FixtureStore(const TempProgramFolder& folder) : conn_(OpenTestStore(folder)) {
  if (conn_) return;
  missing_ = true;
  conn_ = std::make_unique<Connection>(folder.DbPath());
}
