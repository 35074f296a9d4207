#pragma once
// A PostgreSQL cluster that lives as long as its owner: made with initdb in a new
// temporary folder (as the user "nobody" when run as root, which PostgreSQL refuses),
// started with pg_ctl, stopped at once and removed by the destructor. The test
// cluster (pg_cluster.h) and the benchmarks' server (bench/support/throwaway_server.h)
// are each one of these in their own shape. Plain libpq, no test framework.
#include <string>

class ThrowawayCluster {
 public:
  struct Shape {
    std::string folderPrefix = "newsdesk-pg";  // the temporary folder's name begins so
    // Where it listens: a socket in its folder only, or also 127.0.0.1 on a free port
    // (else a port derived from the process id, for the socket's name).
    bool loopback = false;
    // Fast but not crash-safe (fsync and full page writes off), as a test needs;
    // false keeps the server's defaults, as a benchmark measures them.
    bool throwaway = true;
    int maxConnections = 60;
    // Stops and removes the cluster should this process die without its destructors.
    bool watchdog = true;
  };

  ThrowawayCluster() = default;
  ~ThrowawayCluster();
  ThrowawayCluster(const ThrowawayCluster&) = delete;
  ThrowawayCluster& operator=(const ThrowawayCluster&) = delete;

  // Makes and starts the cluster; false when it cannot, Reason() saying why.
  bool Start(const Shape& shape);
  const std::string& Reason() const { return reason_; }

  // Going away and coming back as an administrator's restart does it: Stop ends it
  // at once ("fast": connections told and closed, transactions rolled back), Resume
  // starts it again and waits until it answers. Each returns whether pg_ctl did it.
  bool Stop();
  bool Resume();

  // The connection string of `database` as the cluster's owner "desk".
  std::string Conninfo(const std::string& database) const;
  // Runs `sql` (no rows) on the database "postgres" as "desk"; "" when it ran, else
  // the server's message.
  std::string Admin(const std::string& sql) const;
  // A new, empty database; "" with Reason() set when it cannot be made.
  bool NewDatabase(const std::string& name);
  // `conninfo` as the login `user` (made once, a member of "desk", so that it may
  // read and write what the programs made).
  std::string AsUser(const std::string& conninfo, const std::string& user);

 private:
  std::string folder_;
  std::string bin_;
  std::string as_;  // "runuser -u nobody -- " when run as root
  std::string startCommand_;
  std::string host_;
  int port_ = 0;
  std::string reason_;
};
