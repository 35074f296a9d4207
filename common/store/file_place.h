#pragma once
// The store of one desk: news.mdb, a SQLite file in the program folder. It is there
// or missing, it may be damaged and is mended here from this desk's backups, a file
// may take its place, and its full-text index and planner statistics are ours to keep.
#include "common/store/store_place.h"

class FilePlace : public StorePlace {
 public:
  using StorePlace::StorePlace;

  std::string Shown() const override;
  bool Present() const override;
  bool DamagedAtStart() const override;
  bool MendedHere() const override { return true; }
  bool KeepsOurBackups() const override { return true; }
  bool ReplacedByFiles() const override { return true; }
  CompactionStep WeighCompaction(const Compaction& rules) const override;
  void Compact(const Compaction& rules) const override;
  bool SharesNotices() const override { return false; }
  bool MayGoAway() const override { return false; }
  bool FailedStatementSpoilsTransaction() const override { return false; }
  bool SavepointNeedsTransaction() const override { return false; }
  bool LayOutWhenEmpty(Connection&) const override { return false; }
  bool AwaitsLayout(Connection&) const override { return false; }
  bool ViewsMayNameMissingTables() const override { return true; }
  bool IndexesHoldRowKey() const override { return true; }
  void UpgradeTextIndex(Connection& db,
                        const std::function<void(std::int64_t done, std::int64_t total)>& progress) const override;
  void RebuildChangedIndexes(Connection&, const std::vector<ShippedIndex>&) const override {}
  void UpgradeSeenState(Connection&) const override {}
  void UpgradeUpkeepSettings(Connection&) const override {}
  void SeedPlannerStatistics(Connection& db, const PlannerStatistic* rows, std::size_t count) const override;
  bool IndexesTextInSteps() const override { return true; }
  int KeepTextIndex(Connection& db) const override;
};
