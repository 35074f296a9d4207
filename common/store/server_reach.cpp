#include "common/store/server_reach.h"

#include <atomic>
#include <mutex>

#include "common/platform/clock.h"

namespace {

std::atomic<std::uint64_t> losses{0};
std::atomic<std::uint64_t> returns{0};
std::atomic<bool> unreachable{false};
std::mutex mutex;
ServerReach reach;

}  // namespace

void NoteServerLost(const std::string& gbkMessage) {
  ++losses;
  std::lock_guard lock(mutex);
  if (!reach.unreachable) reach.lostAt = Now();
  reach.unreachable = true;
  reach.answeredAt = DateTime{};
  reach.message = gbkMessage;
  unreachable = true;
}

void NoteServerAnswered() {
  // Called after every answer of a server: only the first after a loss takes the lock.
  if (!unreachable.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(mutex);
  if (!reach.unreachable) return;
  reach.unreachable = false;
  reach.answeredAt = Now();
  unreachable = false;
  ++returns;
}

std::uint64_t ServerLostErrors() { return losses; }
std::uint64_t ServerReturns() { return returns; }

ServerReach CurrentServerReach() {
  std::lock_guard lock(mutex);
  return reach;
}

void ResetServerReach() {
  std::lock_guard lock(mutex);
  reach = ServerReach{};
  unreachable = false;
}
