/*
 * Holds the process-wide proxy under a mutex, and readers always get a whole copy.
 */
#include <mutex>

#include "common/net/fetch.h"

namespace {
std::mutex mutex;
ProxySettings current;
}  // namespace

void SetProxySettings(const ProxySettings& proxy) {
  std::lock_guard lock(mutex);
  current = proxy;
}

ProxySettings CurrentProxySettings() {
  std::lock_guard lock(mutex);
  return current;
}
