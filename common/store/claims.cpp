#include "common/store/claims.h"

#include <exception>

#include "common/platform/clock.h"
#include "common/store/connection.h"

RotationTable TableOf(Rotation rotation) {
  switch (rotation) {
    case Rotation::NewsKeywords: return {"keystrings", "cjdt1"};
    case Rotation::ForumKeywords: return {"keystrings", "cjdt2"};
    case Rotation::WeiboKeywords: return {"keystrings", "cjdt3"};
    case Rotation::Sources: return {"websource", "cjdt"};
    case Rotation::SubscribedPages: return {"orderpage", "cjdt"};
    case Rotation::SearchSources: return {"searchsource", "cjdt"};
  }
  return {"keystrings", "cjdt1"};
}

WorkClaim::WorkClaim(Connection& db, Rotation rotation, int id, DateTime stampAsRead)
    : claims_(&db.Claims()), rotation_(rotation), id_(id) {
  try {
    held_ = claims_->Claim(rotation, id, stampAsRead);
  } catch (const std::exception&) {
    // Claims share the work out; where they cannot be had the thing is worked on
    // anyway (its items are still stored once) and nothing is held.
    claims_ = nullptr;
    held_ = true;
  }
}

WorkClaim::WorkClaim(WorkClaim&& other) noexcept
    : claims_(other.claims_), rotation_(other.rotation_), id_(other.id_), held_(other.held_) {
  other.claims_ = nullptr;
  other.held_ = false;
}

WorkClaim::~WorkClaim() {
  if (!held_ || !claims_) return;
  try {
    claims_->Release(rotation_, id_);
  } catch (const std::exception&) {
    // a claim not released runs out by itself
  }
}

ItemStep::ItemStep(Connection& db, std::vector<std::string> keys) {
  std::vector<std::string> held;
  for (std::string& key : keys)
    if (!key.empty()) held.push_back(std::move(key));
  StoreClaims& claims = db.Claims();
  claims.LockItem(held);
  claims_ = &claims;
  keys_ = std::move(held);
}

ItemStep::~ItemStep() {
  try {
    claims_->UnlockItem(keys_);
  } catch (const std::exception&) {
    // the server lets a lost connection's locks go
  }
}

bool TakeDailyPurge(Connection& db) {
  try {
    return db.Claims().TakeDailyPurge(Now().DateOnly());
  } catch (const std::exception&) {
    return false;  // the purge stops at its first failure, silently
  }
}
