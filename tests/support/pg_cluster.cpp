#include "tests/support/pg_cluster.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "common/store/connection.h"
#include "common/store/upgrade_schema.h"
#include "common/util/ini.h"
#include "tests/support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {

std::string& Reason() {
  static std::string reason;
  return reason;
}

// The newest installed server's programs (Debian keeps them out of the PATH).
std::string ServerBinaries() {
  std::string best;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string bin = entry.path().string() + "/bin";
    if (fs::exists(bin + "/initdb") && fs::exists(bin + "/pg_ctl") && bin > best) best = bin;
  }
  return best;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

std::string StoreKindName(StoreKind kind) { return kind == StoreKind::File ? "File" : "Server"; }

PgCluster* PgCluster::Get() {
  static std::unique_ptr<PgCluster> cluster = [] {
    std::unique_ptr<PgCluster> c(new PgCluster);
    if (!c->Start()) c.reset();
    return c;
  }();
  return cluster.get();
}

const std::string& PgCluster::SkipReason() { return Reason(); }

bool PgCluster::Start() {
  bin_ = ServerBinaries();
  if (bin_.empty()) {
    Reason() = "the PostgreSQL server programs (initdb, pg_ctl) are not installed: apt-get install postgresql";
    return false;
  }
  std::string pattern = (fs::temp_directory_path() / "newsdesk-pg-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    Reason() = "cannot create a temporary folder for the cluster";
    return false;
  }
  folder_ = pattern;
  // PostgreSQL does not run as root: the cluster then belongs to "nobody".
  std::string as;
  if (geteuid() == 0) {
    owner_ = "nobody";
    if (std::system(("chown nobody " + Quoted(folder_)).c_str()) != 0) {
      Reason() = "cannot hand the cluster's folder to nobody";
      return false;
    }
    as = "runuser -u nobody -- ";
  }
  const std::string data = folder_ + "/data";
  const std::string log = folder_ + "/server.log";
  const std::string init = "cd " + Quoted(folder_) + " && " + as + bin_ + "/initdb -D " + Quoted(data) +
                           " -U desk -E UTF8 --locale=C.UTF-8 -A trust >" + Quoted(folder_ + "/initdb.log") +
                           " 2>&1";
  const int port = 40000 + static_cast<int>(getpid() % 20000);
  const std::string options = "-p " + std::to_string(port) + " -k " + folder_ +
                              " -c listen_addresses= -c fsync=off -c full_page_writes=off -c max_connections=60";
  const std::string start = "cd " + Quoted(folder_) + " && " + as + bin_ + "/pg_ctl -D " + Quoted(data) + " -o " +
                            Quoted(options) + " -l " + Quoted(log) + " -w -t 60 start >/dev/null 2>&1";
  startCommand_ = start;
  if (std::system(init.c_str()) != 0 || std::system(start.c_str()) != 0) {
    Reason() = "the throwaway PostgreSQL cluster did not start (see " + folder_ + ")";
    return false;
  }
  port_ = port;
  // Should this program die without its destructors, the cluster still goes.
  const std::string stop = as + bin_ + "/pg_ctl -D " + Quoted(data) + " -m immediate stop";
  const std::string watchdog = "(while kill -0 " + std::to_string(getpid()) + " 2>/dev/null && [ -d " +
                               Quoted(data) + " ]; do sleep 1; done; [ -d " + Quoted(data) + " ] && " + stop +
                               "; rm -rf " + Quoted(folder_) + ") </dev/null >/dev/null 2>&1 &";
  std::system(watchdog.c_str());
  return true;
}

bool PgCluster::Stop() {
  const std::string as = owner_.empty() ? "" : "runuser -u " + owner_ + " -- ";
  return std::system(("cd / && " + as + bin_ + "/pg_ctl -D " + Quoted(folder_ + "/data") +
                      " -m fast -w -t 60 stop >/dev/null 2>&1")
                         .c_str()) == 0;
}

bool PgCluster::Resume() { return std::system(startCommand_.c_str()) == 0; }

PgCluster::~PgCluster() {
  if (folder_.empty()) return;
  // NEWSDESK_PG_LOG=<file> keeps the server's log (every failed statement) for a look.
  if (const char* keep = std::getenv("NEWSDESK_PG_LOG")) {
    std::error_code ec;
    fs::copy_file(folder_ + "/server.log", keep, fs::copy_options::overwrite_existing, ec);
  }
  const std::string as = owner_.empty() ? "" : "runuser -u " + owner_ + " -- ";
  std::system(("cd / && " + as + bin_ + "/pg_ctl -D " + Quoted(folder_ + "/data") +
               " -m immediate -w stop >/dev/null 2>&1")
                  .c_str());
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

std::string PgCluster::Conninfo(const std::string& database) const {
  return "host=" + folder_ + " port=" + std::to_string(port_) + " user=desk dbname=" + database;
}

void PgCluster::Admin(const std::string& sql) {
  PGconn* conn = PQconnectdb(Conninfo("postgres").c_str());
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  PGresult* res = PQexec(conn, sql.c_str());
  const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
  const std::string msg = PQerrorMessage(conn);
  PQclear(res);
  PQfinish(conn);
  if (!ok) throw std::runtime_error(sql + ": " + msg);
}

std::string PgCluster::NewEmptyDatabase() {
  const std::string name = "desk" + std::to_string(++databases_);
  Admin("CREATE DATABASE " + name);
  return Conninfo(name);
}

std::string PgCluster::NewShippedDatabase() {
  if (!shippedMade_) {
    Admin("DROP DATABASE IF EXISTS shipped");
    Admin("CREATE DATABASE shipped");
    Connection db(StoreLocation{"", Conninfo("shipped")});
    std::string failure;
    if (!UpgradeSchema(db, [&](const std::string& m) { failure = m; })) throw std::runtime_error(failure);
    shippedMade_ = true;
  }
  const std::string name = "desk" + std::to_string(++databases_);
  Admin("CREATE DATABASE " + name + " TEMPLATE shipped");
  return Conninfo(name);
}

std::string PgCluster::AsUser(const std::string& conninfo, const std::string& user) {
  PGconn* conn = PQconnectdb(Conninfo("postgres").c_str());
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  const char* params[] = {user.c_str()};
  PGresult* res = PQexecParams(conn, "select 1 from pg_roles where rolname=$1", 1, nullptr, params, nullptr, nullptr, 0);
  const bool exists = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) > 0;
  PQclear(res);
  if (!exists) {
    char* role = PQescapeIdentifier(conn, user.c_str(), user.size());
    const std::string name = role ? role : "";
    PQfreemem(role);
    PQfinish(conn);
    Admin("CREATE ROLE " + name + " LOGIN IN ROLE desk");
  } else {
    PQfinish(conn);
  }
  return conninfo + " user=" + user;
}

StoreLocation UseServer(const TempProgramFolder& folder, const std::string& conninfo) {
  WriteIniSetting(folder.Path(), "store", "server", conninfo);
  return StoreLocationIn(folder.Path());
}

std::unique_ptr<Connection> OpenTestStore(const TempProgramFolder& folder) {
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
