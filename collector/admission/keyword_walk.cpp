#include "collector/admission/keyword_walk.h"

#include <exception>

#include "common/store/connection.h"

std::vector<KeywordRow> ReadKeywords(Connection& db, const RotationStatements& rotation) {
  std::vector<KeywordRow> rows;
  try {
    Recordset rs = db.Open(rotation.keywordQuery);
    for (; !rs.Eof(); rs.Next())
      rows.push_back({rs["id"].AsInt(), rs["keyword"].AsString(), rs[rotation.StampColumn()].AsDateTime()});
  } catch (const std::exception&) {
    // the pass goes on with what was read
  }
  return rows;
}

WorkClaim ClaimKeyword(Connection& db, const RotationStatements& rotation, const KeywordRow& keyword) {
  const Rotation walked = rotation.line == SearchLine::News    ? Rotation::NewsKeywords
                          : rotation.line == SearchLine::Forum ? Rotation::ForumKeywords
                                                               : Rotation::WeiboKeywords;
  return WorkClaim(db, walked, keyword.id, keyword.stamp);
}

void StampKeyword(Connection& db, const RotationStatements& rotation, int keywordId) {
  try {
    db.Execute(rotation.StampStatement(keywordId));
  } catch (const std::exception&) {
  }
}
