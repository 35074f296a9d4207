#include "bench/support/throwaway_server.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "throwaway server: %s\n", what.c_str());
  std::exit(1);
}

}  // namespace

ThrowawayServer::ThrowawayServer() {
  ThrowawayCluster::Shape shape;
  shape.folderPrefix = "newsdesk-bench-pg";
  shape.loopback = true;
  shape.throwaway = false;
  shape.maxConnections = 100;
  if (!cluster_.Start(shape)) Fail(cluster_.Reason());
}

std::string ThrowawayServer::NewDatabase(const std::string& name) {
  if (!cluster_.NewDatabase(name)) Fail(cluster_.Reason());
  return cluster_.Conninfo(name);
}

std::string ThrowawayServer::AsUser(const std::string& conninfo, const std::string& user) {
  return cluster_.AsUser(conninfo, user);
}

}  // namespace bench
