/*
 * Runs a private PostgreSQL cluster through the shell. Start finds initdb and pg_ctl, makes a
 * temporary folder, picks a port, then creates and starts the cluster and may leave a watchdog
 * behind. The start command is kept so that Resume can rerun it. The destructor stops the cluster
 * at once and deletes the folder.
 */
#include "tests/support/throwaway_cluster.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Single quotes make a path with spaces a single shell word.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The newest installed server's programs (Debian keeps them out of the PATH).
std::string ServerBinaries() {
  std::string best;
  std::error_code ec;
  // With the error code, a missing folder yields an empty result instead of an exception; among
  // the folders holding both programs, the greatest path in string order wins.
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string bin = entry.path().string() + "/bin";
    if (fs::exists(bin + "/initdb") && fs::exists(bin + "/pg_ctl") && bin > best) best = bin;
  }
  return best;
}

// A port of 127.0.0.1 that nothing listens on now; 0 when none is found.
int FreePort() {
  // Binding port 0 lets the system pick a free port, which getsockname reads back; the socket is
  // then closed, so the port is known free only at that moment.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(s);
  return port;
}

}  // namespace

bool ThrowawayCluster::Start(const Shape& shape) {
  bin_ = ServerBinaries();
  if (bin_.empty()) {
    reason_ = "the PostgreSQL server programs (initdb, pg_ctl) are not installed: apt-get install postgresql";
    return false;
  }
  std::string pattern = (fs::temp_directory_path() / (shape.folderPrefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    reason_ = "cannot create a temporary folder for the cluster";
    return false;
  }
  folder_ = pattern;
  // PostgreSQL refuses to run as root, so the folder is handed to nobody and each command is
  // prefixed with runuser.
  if (geteuid() == 0) {
    if (std::system(("chown nobody " + Quoted(folder_)).c_str()) != 0) {
      reason_ = "cannot hand the cluster's folder to nobody";
      return false;
    }
    as_ = "runuser -u nobody -- ";
  }
  const std::string data = folder_ + "/data";
  // Without loopback the port only names the socket file in the folder: pid 123456 gives 40000 +
  // 3456 = 43456.
  port_ = shape.loopback ? FreePort() : 40000 + static_cast<int>(getpid() % 20000);
  if (port_ == 0) {
    reason_ = "no free port on 127.0.0.1";
    return false;
  }
  // A host that is a folder makes libpq connect through the Unix socket there.
  host_ = shape.loopback ? "127.0.0.1" : folder_;
  const std::string init = "cd " + Quoted(folder_) + " && " + as_ + bin_ + "/initdb -D " + Quoted(data) +
                           " -U desk -E UTF8 --locale=C.UTF-8 -A trust >" + Quoted(folder_ + "/initdb.log") +
                           " 2>&1";
  // An empty listen_addresses turns TCP off, which leaves only the socket that -k puts in the
  // folder.
  std::string options = "-p " + std::to_string(port_) + " -k " + folder_ + " -c listen_addresses=" +
                        (shape.loopback ? "127.0.0.1" : "") + " -c max_connections=" +
                        std::to_string(shape.maxConnections);
  if (shape.throwaway) options += " -c fsync=off -c full_page_writes=off";
  // Kept for Resume; -w -t 60 waits up to 60 seconds until the server answers.
  startCommand_ = "cd " + Quoted(folder_) + " && " + as_ + bin_ + "/pg_ctl -D " + Quoted(data) + " -o " +
                  Quoted(options) + " -l " + Quoted(folder_ + "/server.log") + " -w -t 60 start >/dev/null 2>&1";
  if (std::system(init.c_str()) != 0 || std::system(startCommand_.c_str()) != 0) {
    reason_ = "the throwaway PostgreSQL cluster did not start (see " + folder_ + ")";
    return false;
  }
  if (shape.watchdog) {
    const std::string stop = as_ + bin_ + "/pg_ctl -D " + Quoted(data) + " -m immediate stop";
    // The background loop checks every second that the test process is alive and the data folder
    // exists. Once the process is gone, it stops the server at once and deletes the folder, so a
    // killed test leaves nothing running.
    const std::string watchdog = "(while kill -0 " + std::to_string(getpid()) + " 2>/dev/null && [ -d " +
                                 Quoted(data) + " ]; do sleep 1; done; [ -d " + Quoted(data) + " ] && " + stop +
                                 "; rm -rf " + Quoted(folder_) + ") </dev/null >/dev/null 2>&1 &";
    std::system(watchdog.c_str());
  }
  return true;
}

bool ThrowawayCluster::Stop() {
  return std::system(("cd / && " + as_ + bin_ + "/pg_ctl -D " + Quoted(folder_ + "/data") +
                      " -m fast -w -t 60 stop >/dev/null 2>&1")
                         .c_str()) == 0;
}

bool ThrowawayCluster::Resume() { return std::system(startCommand_.c_str()) == 0; }

ThrowawayCluster::~ThrowawayCluster() {
  // An empty folder_ means Start returned before making the folder.
  if (folder_.empty()) return;
  // NEWSDESK_PG_LOG=<file> keeps the server's log (every failed statement) for a look.
  if (const char* keep = std::getenv("NEWSDESK_PG_LOG")) {
    std::error_code ec;
    fs::copy_file(folder_ + "/server.log", keep, fs::copy_options::overwrite_existing, ec);
  }
  if (!startCommand_.empty())
    std::system(("cd / && " + as_ + bin_ + "/pg_ctl -D " + Quoted(folder_ + "/data") +
                 " -m immediate -w stop >/dev/null 2>&1")
                    .c_str());
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

std::string ThrowawayCluster::Conninfo(const std::string& database) const {
  return "host=" + host_ + " port=" + std::to_string(port_) + " user=desk dbname=" + database;
}

std::string ThrowawayCluster::Admin(const std::string& sql) const {
  PGconn* conn = PQconnectdb(Conninfo("postgres").c_str());
  // Notices are dropped. Only a command result counts as success, and the failure message joins
  // the statement and libpq's error.
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  PGresult* res = PQexec(conn, sql.c_str());
  const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
  std::string message = ok ? "" : sql + ": " + PQerrorMessage(conn);
  PQclear(res);
  PQfinish(conn);
  return message;
}

bool ThrowawayCluster::NewDatabase(const std::string& name) {
  reason_ = Admin("CREATE DATABASE " + name);
  return reason_.empty();
}

std::string ThrowawayCluster::AsUser(const std::string& conninfo, const std::string& user) {
  PGconn* conn = PQconnectdb(Conninfo("postgres").c_str());
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  const char* params[] = {user.c_str()};
  PGresult* res = PQexecParams(conn, "select 1 from pg_roles where rolname=$1", 1, nullptr, params, nullptr, nullptr, 0);
  const bool exists = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) > 0;
  PQclear(res);
  std::string name;
  if (!exists) {
    // The role is made only when it is absent, with its name quoted as an identifier; IN ROLE desk
    // makes it a member of desk.
    char* role = PQescapeIdentifier(conn, user.c_str(), user.size());
    name = role ? role : "";
    PQfreemem(role);
  }
  PQfinish(conn);
  if (!exists) Admin("CREATE ROLE " + name + " LOGIN IN ROLE desk");
  return conninfo + " user=" + user;
}
