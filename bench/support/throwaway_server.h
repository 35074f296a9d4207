#pragma once
// A PostgreSQL server of the benchmark's own on loopback: the tests' throwaway
// cluster (tests/support/throwaway_cluster.h) started on 127.0.0.1 and a free port
// with the server's default settings (crash-safe, as a team's server runs), stopped
// and removed again by the destructor.
#include <string>

#include "tests/support/throwaway_cluster.h"

namespace bench {

class ThrowawayServer {
 public:
  // Starts the cluster; exits with a message when it cannot.
  ThrowawayServer();
  ThrowawayServer(const ThrowawayServer&) = delete;
  ThrowawayServer& operator=(const ThrowawayServer&) = delete;

  // A new, empty database owned by the cluster's owner "desk"; its connection string.
  std::string NewDatabase(const std::string& name);
  // `conninfo` as the login `user` (made once, a member of "desk").
  std::string AsUser(const std::string& conninfo, const std::string& user);

 private:
  ThrowawayCluster cluster_;
};

}  // namespace bench
