#include "collector/lines/source_validators.h"

#include <exception>
#include <mutex>
#include <set>
#include <utility>

#include "common/store/connection.h"

namespace {

struct Asked {
  std::mutex mutex;
  std::set<std::pair<std::string, int>> rows;
};

Asked& AskedRows() {
  static Asked* asked = new Asked;  // lives to the very end: line threads may still ask at exit
  return *asked;
}

bool AskedBefore(const std::string& table, int id) {
  std::lock_guard<std::mutex> lock(AskedRows().mutex);
  return AskedRows().rows.count({table, id}) > 0;
}

}  // namespace

Validators ValidatorsToSend(Connection& db, const std::string& table, int id, const std::string& basis) {
  const bool asked = AskedBefore(table, id);
  if (!asked && basis.empty()) return {};
  try {
    Recordset rs = db.Open("select * from " + table + " where id=" + std::to_string(id));
    if (rs.Eof()) return {};
    if (!asked && (!rs.HasField("etagbasis") || rs["etagbasis"].AsString() != basis)) return {};
    return {rs["etag"].AsString(), rs["lastmod"].AsString()};
  } catch (const std::exception&) {
    return {};  // a store without the columns: unconditional requests
  }
}

void KeepValidators(Connection& db, const std::string& table, int id, const Validators& sent,
                    const Validators& answered, bool notModified, const std::string& basis) {
  {
    std::lock_guard<std::mutex> lock(AskedRows().mutex);
    AskedRows().rows.insert({table, id});
  }
  if (notModified) return;
  if (answered.etag == sent.etag && answered.lastModified == sent.lastModified && !sent.Empty()) return;
  try {
    db.Execute("update " + table + " set etag=?,lastmod=? where id=?", {answered.etag, answered.lastModified, id});
    db.Execute("update " + table + " set etagbasis=? where id=?", {basis, id});
  } catch (const std::exception&) {
  }
}

void ForgetAskedRows() {
  std::lock_guard<std::mutex> lock(AskedRows().mutex);
  AskedRows().rows.clear();
}
