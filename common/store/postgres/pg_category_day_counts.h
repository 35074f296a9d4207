#pragma once
// A category's kept day counts on a server, read keyword by keyword.
//
// A window count of a category sums clsnewstab_daycounts (pg_day_counts.h) for the
// days wholly inside the window. Planned as written, the server often joins the view
// by hashing the category's few keywords and reading every row of newstab_daycounts,
// testing each row's kind and day on the way (citext comparisons: ~20 ms at 30 days of
// a million items, and growing with the archive's days). Read through the table's key
// (keyword, kind, day) for each keyword of the category instead, it reads only the
// category's rows of the window's days (~1 ms).
#include <string>

namespace pgplan {

// `sql` as fulltext::PlanKeptDayCount writes a category's window count for a server.
// Where it reads "from clsnewstab_daycounts where ...", the view is replaced by the
// same join written so that the server reads the counts of each of the category's
// keywords through the key, the days' bounds of the count also applied there; every
// condition of the statement stays where it was, so the sum is the view's. Any other
// text is returned as it is.
std::string ReadCategoryDayCountsPerKeyword(const std::string& sql);

}  // namespace pgplan
