#include "collector/lines/search_validators.h"

#include <exception>

#include "collector/lines/answer_basis.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"

namespace {

std::string Where(int sourceId, const std::string& url) {
  return " where sourceid=" + std::to_string(sourceId) + " and url=" + Q(url);
}

}  // namespace

std::string SearchAnswerBasis(const CollectorSettings& settings, const SearchSource& source, const KeywordRow& keyword) {
  return AnswerBasis(settings, {source.webname, source.newstype, keyword.keyword});
}

Validators SearchValidatorsToSend(Connection& db, int sourceId, const std::string& url, const std::string& basis) {
  try {
    Recordset rs = db.Open("select etag,lastmod,basis from searchanswers" + Where(sourceId, url));
    if (rs.Eof() || rs["basis"].AsString() != basis) return {};
    return {rs["etag"].AsString(), rs["lastmod"].AsString()};
  } catch (const std::exception&) {
    return {};  // a store without the table: unconditional requests
  }
}

void KeepSearchValidators(Connection& db, int sourceId, int keywordId, const std::string& url,
                          const std::string& basis, const Validators& answered, bool notModified) {
  if (notModified) return;
  try {
    const Value now(Now());
    if (db.Execute("update searchanswers set etag=?,lastmod=?,basis=?,dt=?,keyid=? where sourceid=? and url=?",
                   {answered.etag, answered.lastModified, basis, now, keywordId, sourceId, url}) > 0)
      return;
    if (answered.Empty()) return;  // nothing to send back next time
    db.Execute("insert into searchanswers(sourceid,keyid,url,etag,lastmod,basis,dt) values(?,?,?,?,?,?,?)",
               {sourceId, keywordId, url, answered.etag, answered.lastModified, basis, now});
  } catch (const std::exception&) {
  }
}
