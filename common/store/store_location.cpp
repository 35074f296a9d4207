/*
 * Builds a folder's StoreLocation: the news.mdb path there, and the [store] server and user
 * settings with spaces trimmed from their ends.
 */
#include "common/store/store_location.h"

#include "common/util/ini.h"

namespace {

// Only spaces and a trailing '\r' are removed; tabs stay.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

}  // namespace

StoreLocation StoreLocationIn(const std::string& programFolder) {
  StoreLocation where;
  where.file = programFolder + "news.mdb";
  where.server = Trimmed(ReadIniSetting(programFolder, "store", "server"));
  where.reader = Trimmed(ReadIniSetting(programFolder, "store", "user"));
  return where;
}
