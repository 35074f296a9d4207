#pragma once
// The newest items of a category on a server, their ids joined to the statement.
//
// fulltext::PlanServerNewestOfCategory finds the ids first ("id = ANY (ARRAY(SELECT
// walk.id ... LIMIT n))"). The server cannot tell how many ids such an array holds and
// plans the rest of the statement for one item: the join to the category's keywords
// then reads keystrings once per item (~6 ms of a 200-item page). Written as
// "id IN (SELECT walk.id ... LIMIT n)", the same ids, the server knows there are at
// most n and joins each item to its keyword through keystrings' key.
#include <string>

namespace pgplan {

// `sql` with its "id = ANY (ARRAY(SELECT walk.id FROM newstab AS walk WHERE ...))"
// written as "id IN (SELECT walk.id FROM newstab AS walk WHERE ...)"; any other text as
// it is.
std::string JoinNewestIds(const std::string& sql);

// Whether `sql` reads the newest ids of a category joined so. Its plan is the walk of
// the time index whatever the clock's value, so one plan serves every run: planned
// once, not at each run (~0.5 ms a statement, forty statements an overview).
bool ReadsNewestIds(const std::string& sql);

}  // namespace pgplan
