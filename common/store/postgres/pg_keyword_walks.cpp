/*
 * Runs a category statement's walk select through `ask`. It plans the merged form only for 1 to
 * kMostKeywordWalks walks; otherwise it returns "", which keeps the time walk.
 */
#include "common/store/postgres/pg_keyword_walks.h"

namespace pgplan {

std::string NewestOfCategoryByKeyword(
    const std::string& sql, const std::function<std::vector<fulltext::KeywordWalk>(const std::string&)>& ask) {
  const std::string select = fulltext::ServerCategoryWalks(sql);
  if (select.empty()) return "";
  const auto walks = ask(select);
  if (walks.empty() || walks.size() > kMostKeywordWalks) return "";
  return fulltext::PlanServerNewestOfCategoryByKeyword(sql, walks);
}

}  // namespace pgplan
