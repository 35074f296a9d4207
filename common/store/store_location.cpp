#include "common/store/store_location.h"

#include "common/util/ini.h"

StoreLocation StoreLocationIn(const std::string& programFolder) {
  StoreLocation where;
  where.file = programFolder + "news.mdb";
  where.server = ReadIniSetting(programFolder, "store", "server");
  while (!where.server.empty() && (where.server.back() == ' ' || where.server.back() == '\r'))
    where.server.pop_back();
  while (!where.server.empty() && where.server.front() == ' ') where.server.erase(where.server.begin());
  return where;
}
