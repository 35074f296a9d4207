#include "common/store/postgres/pg_vacuum_settings.h"

#include <strings.h>

#include <algorithm>

#include "common/store/connection.h"

namespace {

const char* const kTables[] = {"newstab", "newsunread"};

bool Has(const std::vector<std::string>& names, const char* name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return strcasecmp(n.c_str(), name) == 0; });
}

}  // namespace

const std::vector<std::string>& ServerVacuumSettings() {
  // A visit after this many rows changed or stored, whatever the table's size. Each
  // visit also clears the indexes of the rows it removes: a visit that leaves that out
  // (the server's choice when few pages hold removed rows) cannot mark those pages
  // all-visible, and those are the newest pages, the ones the walks read first.
  static const std::vector<std::string> settings{
      "autovacuum_vacuum_threshold=5000", "autovacuum_vacuum_scale_factor=0",
      "autovacuum_vacuum_insert_threshold=5000", "autovacuum_vacuum_insert_scale_factor=0",
      "vacuum_index_cleanup=on"};
  return settings;
}

void UpgradeServerVacuumSettings(Connection& db) {
  const auto tables = db.TableNames();
  for (const char* table : kTables) {
    if (!Has(tables, table)) continue;
    const auto present = db.TableOptions(table);
    std::string missing;
    for (const std::string& setting : ServerVacuumSettings()) {
      const std::string name = setting.substr(0, setting.find('=') + 1);
      const bool set = std::any_of(present.begin(), present.end(),
                                   [&](const std::string& p) { return strncasecmp(p.c_str(), name.c_str(), name.size()) == 0; });
      if (!set) missing += (missing.empty() ? "" : ", ") + setting;
    }
    if (!missing.empty()) db.Execute(std::string("alter table ") + table + " set (" + missing + ")");
  }
}
