#pragma once
// Claims on a team's server, where several collectors share one database.
//
// A claim is a row of workclaims (rotation, thing, holder, backend, expires), made
// by one upsert that only succeeds where no live claim of another holder stands.
// A claim runs out when its holder lets it go (the thing is done), when the
// holder's server session has ended (a collector that exits or is killed: the
// server ends its sessions at once), or ten minutes after its last renewal (a
// machine that fell silent). Each connection is a holder of its own.
//
// Items are locked by the server's advisory locks, one per key (a hash of the text,
// ASCII case folded as the citext columns compare), taken in order of their keys.
// The daily purge is a row per day that one collector inserts first.
//
// The table is made by the first claim that misses it: only collectors claim, and
// the database is filled by then.
#include <chrono>
#include <string>

#include "common/store/claims.h"

class PgEngine;

class PgClaims : public StoreClaims {
 public:
  explicit PgClaims(PgEngine& engine);
  // Lets this connection's claims go.
  ~PgClaims() override;

  bool Claim(Rotation rotation, int id, DateTime stampAsRead) override;
  void Release(Rotation rotation, int id) override;
  void Renew() override;
  void LockItem(const std::vector<std::string>& keys) override;
  void UnlockItem(const std::vector<std::string>& keys) override;
  bool TakeDailyPurge(DateTime today) override;
  int ForgetEndedClaims() override;

 private:
  // Runs a statement of the claims; makes the table when it is missing. Returns the
  // rows the statement changed or read.
  int Run(const std::string& sql, const std::vector<std::string>& params);

  PgEngine& engine_;
  std::string holder_;
  int held_ = 0;
  std::chrono::steady_clock::time_point renewed_;
};
