#pragma once
// Where the store is and what keeping it takes, beside the SQL that StoreEngine runs.
// Each kind of place is one peer behind this interface: the file of one desk
// (file_place) and a team's server (server_place). The programs ask the place what
// it can do and tell it what to do; which kind it is, is decided once, in PlaceOf.
// A third kind derives from StorePlace and gets one line in PlaceOf (store_place.cpp).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/store/store_location.h"

class Connection;
struct ShippedIndex;

// One row of the planner's statistics a file is given before it has its own:
// table, index, stat (sqlite_stat1's columns).
using PlannerStatistic = const char* const[3];

class StorePlace {
 public:
  explicit StorePlace(StoreLocation location) : location_(std::move(location)) {}
  virtual ~StorePlace() = default;
  StorePlace(const StorePlace&) = delete;
  StorePlace& operator=(const StorePlace&) = delete;

  const StoreLocation& Location() const { return location_; }

  // Where it is, as the programs show it (UTF-8): the file's path, or the server's
  // address as news.ini names it (a password is never there).
  virtual std::string Shown() const = 0;
  // Whether it is there to be opened before anyone connects: a file that exists. A
  // server is found only by connecting, which then says what is wrong.
  virtual bool Present() const = 0;
  // Whether it is known damaged before it is opened (file_checks.h): a file's check.
  virtual bool DamagedAtStart() const = 0;

  // Whether a store that fails to open is mended here, from our backups or from the
  // rows still readable (a file); a server's failures are its administrator's.
  virtual bool MendedHere() const = 0;
  // Whether this desk keeps copies of it: the day's backup, news.bak, the backups
  // offered for a damaged file. A server is backed up by its administrator.
  virtual bool KeepsOurBackups() const = 0;
  // Whether a database file can take its place (an old version's file brought in, a
  // backup restored, a move to a server from it): the file; a server's data stays.
  virtual bool ReplacedByFiles() const = 0;
  // The start-up compaction. Its rules are the client's; each place applies those
  // that fit it and compacts its own way: a file is copied compacted into its place,
  // a server's archive is vacuumed and analysed.
  struct Compaction {
    // Due by the days since the last one and the store's size (a server counts
    // only the days: it is given the largest size).
    std::function<bool(std::uintmax_t bytes)> due;
    // Whether a due copy of the file `path` of `bytes` is worth its time.
    std::function<bool(const std::string& path, std::uintmax_t bytes)> worthCopying;
    // Whether a shared archive still wants it: nobody did it meanwhile.
    std::function<bool(const std::string& conninfo)> archiveDue;
    // Removes what a copy killed midway left beside the file.
    std::function<void()> clearInterrupted;
    // How far the compaction has come (percent).
    std::function<void(int percent)> progress;
  };
  enum class CompactionStep { NotDue, NoteTheDay, Compact };
  // What the start-up does about it: nothing, note the day as if compacted, or compact.
  virtual CompactionStep WeighCompaction(const Compaction& rules) const = 0;
  // Compacts. Throws.
  virtual void Compact(const Compaction& rules) const = 0;

  // Whether the programs that share it tell each other of stored items and edited
  // lists (the engine's notices). A file has one desk: its readers poll.
  virtual bool SharesNotices() const = 0;
  // Whether it can go away while the programs run (a server's restart, a lost
  // network: server_reach.h); a file is there or damaged.
  virtual bool MayGoAway() const = 0;

  // Whether a failed statement spoils the transaction it ran in, so that each step
  // that may fail needs a savepoint of its own (a server); the file drops the
  // failing statement alone.
  virtual bool FailedStatementSpoilsTransaction() const = 0;
  // Whether a savepoint needs a transaction begun first (a server); the file's
  // savepoint opens one by itself.
  virtual bool SavepointNeedsTransaction() const = 0;

  // The schema upgrade's steps that each place takes its own way.
  // A database its administrator created empty gets the shipped layout and rows, by
  // one program at a time; true when it was empty (and is now laid out).
  virtual bool LayOutWhenEmpty(Connection& db) const = 0;
  // Whether a database created empty waits for that layout (it then holds no table).
  virtual bool AwaitsLayout(Connection& db) const = 0;
  // Whether a view may name tables that do not exist yet (the file's views are
  // checked only when read).
  virtual bool ViewsMayNameMissingTables() const = 0;
  // Whether every index holds the row's own key (SQLite's rowid); where it does not, the
  // indexes read by the item's id carry it themselves (their place's forms).
  virtual bool IndexesHoldRowKey() const = 0;
  // The full-text index of the items and the kept counts, built or brought up to date.
  virtual void UpgradeTextIndex(Connection& db,
                                const std::function<void(std::int64_t done, std::int64_t total)>& progress) const = 0;
  // Our indexes already present, in the place's form: an earlier build's form built again.
  virtual void RebuildChangedIndexes(Connection& db, const std::vector<ShippedIndex>& present) const = 0;
  // Every reader's own new items, where there are several readers.
  virtual void UpgradeSeenState(Connection& db) const = 0;
  // The place's own settings for its upkeep, set where nobody set them: a server's
  // autovacuum visits the tables the pages walk newest-first often enough that their
  // newest pages stay all-visible (postgres/pg_vacuum_settings.h); a file has none.
  virtual void UpgradeUpkeepSettings(Connection& db) const = 0;
  // The planner's statistics the place needs from us: `rows` written for every
  // table that lacks any of them (a file; a server keeps its own).
  virtual void SeedPlannerStatistics(Connection& db, const PlannerStatistic* rows, std::size_t count) const = 0;
  // Whether the items' text index takes new items in steps of ours (a pending list,
  // merges of segments); a server's index keeps itself.
  virtual bool IndexesTextInSteps() const = 0;
  // The upkeep of the text index and the kept counts that the collector's tick runs
  // every few seconds, in short transactions of its own: the file takes its pending
  // items in; the server builds and folds its counts of the terms most items hold.
  // Returns how much was done (items, terms). Throws StoreError.
  virtual int KeepTextIndex(Connection& db) const = 0;

 private:
  StoreLocation location_;
};

// The place `location` names: the one place where its kind is chosen.
std::unique_ptr<StorePlace> PlaceOf(const StoreLocation& location);
