/*
 * Keeps the hooks in a function-local static so static objects in any file can register before
 * main; they run in registration order.
 */
#include "tests/support/test_hooks.h"

#include <vector>

namespace {
std::vector<std::function<void()>>& Hooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}
}  // namespace

BeforeApplicationHook::BeforeApplicationHook(std::function<void()> hook) { Hooks().push_back(std::move(hook)); }

void RunBeforeApplicationHooks() {
  for (auto& h : Hooks()) h();
}
