// The entry points of the planner: each reads the statement once and asks the plans of
// plans/ in turn (counts, pages, words), keeping the statement where none serves.
#include "common/store/fulltext_plan.h"

#include <optional>
#include <string>

#include "common/store/plans/counts.h"
#include "common/store/plans/file_archive.h"
#include "common/store/plans/file_words.h"
#include "common/store/plans/pages.h"
#include "common/store/plans/plan_checks.h"
#include "common/store/plans/remembered_plans.h"
#include "common/store/plans/server_words.h"
#include "common/store/plans/statement.h"
#include "common/store/plans/word_window.h"

namespace fulltext {

using namespace detail;

bool ReadsCommonWordOnServer(const std::string& sql) { return sql.find(kCommonWordMark) != std::string::npos; }

std::string PlanServerWords(const std::string& sql, ServerWords& server, WordPlan plan) {
  const Statement st(sql);
  if (plan == WordPlan::ByFrequency) {
    const std::string kept = PlanServerTermCount(server, st);
    if (!kept.empty()) return kept;
  }
  const std::string planned = PlanWordsOnServer(server, st, plan);
  if (planned != sql || plan != WordPlan::ByFrequency) return planned;
  const std::string counted = PlanCommonWordCount(server, st);
  return counted.empty() ? planned : counted;
}

std::string PlanKeptCount(const std::string& sql) { return PlanCount(Statement(sql)); }

std::string PlanKeptDayCount(const std::string& sql) { return PlanDayCount(Statement(sql)); }

std::string PlanServerNewestOfCategory(const std::string& sql) { return PlanServerNewestOfCategory(Statement(sql)); }

std::string ServerCategoryWalks(const std::string& sql) { return ServerCategoryWalks(Statement(sql)); }

std::string PlanServerNewestOfCategoryByKeyword(const std::string& sql, const std::vector<KeywordWalk>& walks) {
  return PlanServerNewestOfCategoryByKeyword(Statement(sql), walks);
}

namespace {

// `block`: set where the statement is a category's newest items (an overview's block).
std::string PlanAnew(sqlite3* db, const std::string& sql, WordPlan plan, bool* restsOnRows, bool& block);

}  // namespace

std::string PlanQuery(sqlite3* db, const std::string& sql, WordPlan plan, bool* restsOnRows) {
  if (restsOnRows) *restsOnRows = false;
  // A block planned with kept candidates before: the same plan, the candidates of now.
  if (plan == WordPlan::ByFrequency) {
    const std::string recalled = RecallWindowPlan(db, sql);
    if (!recalled.empty()) {
      if (restsOnRows) *restsOnRows = true;
      return recalled;
    }
  }
  // A block whose plan does not rest on the file's rows, planned a moment ago on this
  // connection (a page built again meets each of its blocks a second time).
  const int mode = static_cast<int>(plan);
  if (std::string recalled = RecallPlan(db, sql, mode); !recalled.empty()) return recalled;
  bool rests = false, block = false;
  const std::string planned = PlanAnew(db, sql, plan, &rests, block);
  if (block && !rests) RememberPlan(db, sql, mode, planned);
  if (restsOnRows) *restsOnRows = rests;
  return planned;
}

namespace {

std::string PlanAnew(sqlite3* db, const std::string& sql, WordPlan plan, bool* restsOnRows, bool& block) {
  const Statement st(sql);
  block = ReadNewestOfCategory(st).has_value();
  const CheckScope checks(db);
  std::string planned = PlanFileCount(st);
  if (planned.empty()) {
    planned = PlanWordCount(db, st);
    if (restsOnRows && !planned.empty()) *restsOnRows = true;
  }
  if (planned.empty()) planned = PlanFileDayCount(db, st, plan, restsOnRows);
  if (planned.empty()) {
    // A last page keeps its word conditions, and their candidates from the index.
    LastPage parts;
    const std::string lastPage = PlanLastPage(st, &parts);
    bool byKindsRests = false;
    std::optional<LastPage> first;
    if (lastPage.empty()) first = FirstPageOf(st);
    const std::string byKinds = !lastPage.empty() ? PlanKeywordPageByKinds(db, parts, byKindsRests)
                                : first           ? PlanKeywordPageByKinds(db, *first, byKindsRests, 2)
                                                  : "";
    if (!byKinds.empty()) {
      planned = byKinds;
      if (restsOnRows) *restsOnRows = byKindsRests;
    } else {
      bool windowRests = false, wordsAsWritten = false;
      const std::string window = lastPage.empty() && plan == WordPlan::ByFrequency
                                     ? PlanWindowWords(db, st, windowRests, &wordsAsWritten)
                                     : "";
      if (!window.empty() && restsOnRows) *restsOnRows = windowRests;
      planned = !window.empty()     ? window
                : wordsAsWritten   ? sql
                : lastPage.empty() ? PlanWords(db, st, plan)
                                   : PlanWords(db, Statement(lastPage), plan);
    }
  }
  if (planned == sql && plan == WordPlan::ByFrequency) {
    const std::string walk = PlanNewestOfCategory(db, st);
    if (!walk.empty()) planned = walk;
  }
  // A file without the index or the counts (or another engine's text) keeps the statement.
  return planned != sql && Prepares(db, planned) ? planned : sql;
}

}  // namespace

}  // namespace fulltext
