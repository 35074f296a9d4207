#pragma once
// The store of a team: a PostgreSQL database that news.ini names. It is found by
// connecting and may go away meanwhile; its backups, repairs and planner statistics
// are its administrator's and its own. The programs sharing it tell each other of
// their writes; every reader has their own new items; a database created empty is
// laid out by the first program that finds it so.
#include "common/store/store_place.h"

class ServerPlace : public StorePlace {
 public:
  using StorePlace::StorePlace;

  std::string Shown() const override;
  bool Present() const override { return true; }
  bool DamagedAtStart() const override { return false; }
  bool MendedHere() const override { return false; }
  bool KeepsOurBackups() const override { return false; }
  bool ReplacedByFiles() const override { return false; }
  CompactionStep WeighCompaction(const Compaction& rules) const override;
  void Compact(const Compaction& rules) const override;
  bool SharesNotices() const override { return true; }
  bool MayGoAway() const override { return true; }
  bool FailedStatementSpoilsTransaction() const override { return true; }
  bool SavepointNeedsTransaction() const override { return true; }
  bool LayOutWhenEmpty(Connection& db) const override;
  bool AwaitsLayout(Connection& db) const override;
  bool ViewsMayNameMissingTables() const override { return false; }
  bool IndexesHoldRowKey() const override { return false; }
  void UpgradeTextIndex(Connection& db,
                        const std::function<void(std::int64_t done, std::int64_t total)>& progress) const override;
  void RebuildChangedIndexes(Connection& db, const std::vector<ShippedIndex>& present) const override;
  void UpgradeSeenState(Connection& db) const override;
  void UpgradeUpkeepSettings(Connection& db) const override;
  void SeedPlannerStatistics(Connection&, const PlannerStatistic*, std::size_t) const override {}
  bool IndexesTextInSteps() const override { return false; }
  int KeepTextIndex(Connection& db) const override;
};
