#pragma once
// Work that several collectors share on one store. On a team's server two or more
// collectors, on different machines, walk the same rotations of keywords, sources,
// subscribed pages and search sources; each thing is worked on by one of them at a
// time, an item that two of them find at once is stored once, and the start-up
// purge runs once a day. On the file of one desk there is one collector, so every
// claim is granted and nothing is written (the file form, sqlite/file_claims.h);
// the server form keeps its claims in the database (postgres/pg_claims.h).
//
// A line takes a thing with a WorkClaim before it works on it and lets it go (the
// scope's end) after it has stamped it; the test that an item is not stored yet and
// its store run inside one ItemStep.
#include <string>
#include <vector>

#include "common/core/datetime.h"

class Connection;

// The rotations whose things a collector claims; each is a table and its stamp.
enum class Rotation {
  NewsKeywords,     // keystrings.cjdt1
  ForumKeywords,    // keystrings.cjdt2
  WeiboKeywords,    // keystrings.cjdt3
  Sources,          // websource.cjdt
  SubscribedPages,  // orderpage.cjdt
  SearchSources,    // searchsource.cjdt
};

struct RotationTable {
  const char* table;
  const char* stamp;
};
RotationTable TableOf(Rotation rotation);

// One connection's claims (Connection::Claims()).
class StoreClaims {
 public:
  virtual ~StoreClaims() = default;
  // Takes thing `id` of the rotation for this connection, unless another holds it
  // or has stamped it after `stampAsRead` (the stamp the walk read: done meanwhile).
  virtual bool Claim(Rotation rotation, int id, DateTime stampAsRead) = 0;
  virtual void Release(Rotation rotation, int id) = 0;
  // Keeps this connection's claims alive while its work goes on (the heartbeat).
  virtual void Renew() = 0;

  // Holds the item keys (address, title) until UnlockItem: another connection that
  // locks one of them waits.
  virtual void LockItem(const std::vector<std::string>& keys) = 0;
  virtual void UnlockItem(const std::vector<std::string>& keys) = 0;

  // True for the one caller that purges on the day of `today`.
  virtual bool TakeDailyPurge(DateTime today) = 0;

  // Removes the claims whose holder is gone (its session ended: a killed collector,
  // or its lease ran out), which are free to take already but would otherwise stay
  // until their things are claimed again; returns how many went. Nothing on the file.
  virtual int ForgetEndedClaims() { return 0; }
};

// A thing claimed for the scope; false when another collector has it.
class WorkClaim {
 public:
  WorkClaim(Connection& db, Rotation rotation, int id, DateTime stampAsRead);
  ~WorkClaim();
  WorkClaim(WorkClaim&& other) noexcept;
  WorkClaim& operator=(WorkClaim&&) = delete;
  WorkClaim(const WorkClaim&) = delete;
  WorkClaim& operator=(const WorkClaim&) = delete;

  explicit operator bool() const { return held_; }

 private:
  StoreClaims* claims_;
  Rotation rotation_;
  int id_;
  bool held_ = false;
};

// The duplicate test and the store of one item as one step: no other collector
// tests and stores an item of the same address or title in between. Keys are
// compared as the store compares text (ASCII case ignored); empty keys are left out.
class ItemStep {
 public:
  // Throws StoreError when the keys cannot be locked.
  ItemStep(Connection& db, std::vector<std::string> keys);
  ~ItemStep();
  ItemStep(const ItemStep&) = delete;
  ItemStep& operator=(const ItemStep&) = delete;

 private:
  StoreClaims* claims_ = nullptr;
  std::vector<std::string> keys_;
};

// Whether this collector runs the start-up purge: always on a file, once a day on a
// server (the first collector to start that day).
bool TakeDailyPurge(Connection& db);
