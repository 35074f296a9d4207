#pragma once
// A throwaway PostgreSQL server for the tests that run the store on a server: a
// cluster made with initdb in a temporary folder and started with pg_ctl, listening
// only on a Unix socket in that folder (as the user "nobody" when the tests run as
// root, which PostgreSQL refuses). One per test program, started when first asked
// for and stopped and removed when the program ends: nothing is left running.
#include <memory>
#include <string>

#include "common/store/store_location.h"
#include "tests/support/throwaway_cluster.h"

class Connection;
class TempProgramFolder;

// The engines a store test runs on.
enum class StoreKind { File, Server };
std::string StoreKindName(StoreKind kind);

class PgCluster {
 public:
  // The running cluster, or nullptr when it cannot run here; SkipReason() says why
  // (the server programs are not installed, or the cluster did not start).
  static PgCluster* Get();
  static const std::string& SkipReason();

  // A new database holding the shipped layout and rows (a copy of one made once),
  // as a libpq connection string.
  std::string NewShippedDatabase();
  // A new, empty database (what an administrator creates for the programs).
  std::string NewEmptyDatabase();

  // `conninfo` as the login `user` (made once, a member of the databases' owner, so
  // it may read and write what the programs made): another analyst of the team.
  std::string AsUser(const std::string& conninfo, const std::string& user);

  // The server going away and coming back, as an administrator's restart does it:
  // Stop ends it at once ("fast": open connections are told and closed, open
  // transactions rolled back), Resume starts it again and waits until it answers.
  // Each returns whether pg_ctl did it.
  bool Stop();
  bool Resume();
  bool Restart() { return Stop() && Resume(); }

  ~PgCluster();

 private:
  PgCluster() = default;
  void Admin(const std::string& sql);

  ThrowawayCluster cluster_;
  int databases_ = 0;
  bool shippedMade_ = false;
};

// Makes the program folder's store the server's database `conninfo` ([store] server=
// in its news.ini), so that the programs' own code opens it; returns the location.
StoreLocation UseServer(const TempProgramFolder& folder, const std::string& conninfo);

// The connection a store test runs on: the folder's news.mdb, or a new server
// database with the shipped layout that the folder's news.ini then names; nullptr
// when there is no server here (skip, saying PgCluster::SkipReason()).
std::unique_ptr<Connection> OpenStore(StoreKind kind, const TempProgramFolder& folder);

// The store of a fixture whose tests run on either engine: the file, or with
// NEWSDESK_TEST_STORE=server in the environment a server database (ctest runs the
// key page and admission tests so); nullptr when there is no server here.
std::unique_ptr<Connection> OpenTestStore(const TempProgramFolder& folder);

// The store of a fixture that holds its connection as a member and fills it in its
// constructor: OpenTestStore's, or, when the server cannot run here, the folder's
// file standing in so that the member is always usable, with ServerMissing() set for
// the fixture's SetUp to skip on.
class FixtureStore {
 public:
  explicit FixtureStore(const TempProgramFolder& folder);
  Connection& operator*() const { return *conn_; }
  bool ServerMissing() const { return missing_; }

 private:
  std::unique_ptr<Connection> conn_;
  bool missing_ = false;
};
