#pragma once
// The plans of statements whose rows do not rest on what the file holds, remembered on
// their connection for the next time the same statement is planned.
//
// The connection keeps a statement's translation from its second use on (a statement
// met once may never come again); a page built again within a short while meets each
// of its statements a second time and would plan each anew, with the same result. Such
// a plan is the statement's own rows whatever the file holds, so it is recalled while
// the schema is the one it was planned on, for a minute (after that the words'
// frequency and the archive's make-up are weighed again). A plan that rests on the
// rows (planned again before each run) is never remembered here.
#include <string>

struct sqlite3;

namespace fulltext {

// The plan remembered for `sql` planned the way `mode` names; "" when there is none,
// it is older than a minute, or the schema changed since.
std::string RecallPlan(sqlite3* db, const std::string& sql, int mode);
void RememberPlan(sqlite3* db, const std::string& sql, int mode, const std::string& planned);

}  // namespace fulltext
