#pragma once
// Work that must happen before the QApplication exists (URL scheme registration,
// OpenGL context sharing for the web view). A test folder registers a hook with a
// static BeforeApplicationHook object.
#include <functional>

void RunBeforeApplicationHooks();

struct BeforeApplicationHook {
  explicit BeforeApplicationHook(std::function<void()> hook);
};
