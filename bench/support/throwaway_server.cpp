#include "bench/support/throwaway_server.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace bench {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "throwaway server: %s\n", what.c_str());
  std::exit(1);
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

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

// A port of 127.0.0.1 that nothing listens on now.
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    Fail("no free port on 127.0.0.1");
  const int port = ntohs(addr.sin_port);
  close(s);
  return port;
}

}  // namespace

ThrowawayServer::ThrowawayServer() {
  const std::string bin = ServerBinaries();
  if (bin.empty()) Fail("the PostgreSQL server programs are not installed: apt-get install postgresql");
  std::string pattern = (fs::temp_directory_path() / "newsdesk-bench-pg-XXXXXX").string();
  if (!mkdtemp(pattern.data())) Fail("cannot create a temporary folder");
  folder_ = pattern;
  std::string as;
  if (geteuid() == 0) {
    if (std::system(("chown nobody " + Quoted(folder_)).c_str()) != 0) Fail("cannot hand the folder to nobody");
    as = "runuser -u nobody -- ";
  }
  const std::string data = folder_ + "/data";
  port_ = FreePort();
  const std::string init = "cd " + Quoted(folder_) + " && " + as + bin + "/initdb -D " + Quoted(data) +
                           " -U desk -E UTF8 --locale=C.UTF-8 -A trust >" + Quoted(folder_ + "/initdb.log") + " 2>&1";
  const std::string options =
      "-p " + std::to_string(port_) + " -k " + folder_ + " -c listen_addresses=127.0.0.1 -c max_connections=100";
  const std::string start = "cd " + Quoted(folder_) + " && " + as + bin + "/pg_ctl -D " + Quoted(data) + " -o " +
                            Quoted(options) + " -l " + Quoted(folder_ + "/server.log") + " -w -t 60 start >/dev/null 2>&1";
  if (std::system(init.c_str()) != 0 || std::system(start.c_str()) != 0)
    Fail("the cluster did not start (see " + folder_ + ")");
  stop_ = "cd / && " + as + bin + "/pg_ctl -D " + Quoted(data) + " -m fast -w stop >/dev/null 2>&1";
}

ThrowawayServer::~ThrowawayServer() {
  std::system(stop_.c_str());
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

std::string ThrowawayServer::Conninfo(const std::string& database) const {
  return "host=127.0.0.1 port=" + std::to_string(port_) + " user=desk dbname=" + database;
}

void ThrowawayServer::Admin(const std::string& sql) {
  PGconn* conn = PQconnectdb(Conninfo("postgres").c_str());
  PGresult* res = PQexec(conn, sql.c_str());
  const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
  const std::string message = PQerrorMessage(conn);
  PQclear(res);
  PQfinish(conn);
  if (!ok) Fail(sql + ": " + message);
}

std::string ThrowawayServer::NewDatabase(const std::string& name) {
  Admin("CREATE DATABASE " + name);
  return Conninfo(name);
}

std::string ThrowawayServer::AsUser(const std::string& conninfo, const std::string& user) {
  Admin("DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname='" + user + "') THEN CREATE ROLE " + user +
        " LOGIN IN ROLE desk; END IF; END$$");
  return conninfo + " user=" + user;
}

}  // namespace bench
