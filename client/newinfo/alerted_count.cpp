#include "client/newinfo/alerted_count.h"

#include <charconv>

#include "common/util/ini.h"

namespace {
constexpr const char* kSection = "newinfo";
constexpr const char* kKey = "alerted";
}  // namespace

AlertedCount::AlertedCount(std::string folder) : folder_(std::move(folder)) {
  const std::string text = ReadIniSetting(folder_, kSection, kKey);
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc() && end == text.data() + text.size() && value >= 0) value_ = value;
}

void AlertedCount::Shown(int count) { Keep(count); }

void AlertedCount::Seen(int count) {
  if (value_ > count) Keep(count);
}

// Written only when it changes: a tick that finds the same count writes nothing.
void AlertedCount::Keep(int value) {
  if (value == value_ || value < 0) return;
  value_ = value;
  try {
    WriteIniSetting(folder_, kSection, kKey, std::to_string(value));
  } catch (...) {
    // A folder that cannot be written keeps the number for this run only.
  }
}
