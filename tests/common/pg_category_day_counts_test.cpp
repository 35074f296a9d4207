// A category's window count on a server reads the kept day counts keyword by keyword:
// the view's join written out with the kinds and the days' bounds also tested on the key, every
// condition of the count left where it was. (That the sums are the items' is
// StoreServerCounts.WindowCountsAreThoseOfTheItems.)
#include <gtest/gtest.h>

#include "common/store/fulltext_plan.h"
#include "common/store/postgres/pg_category_day_counts.h"

namespace {

const std::string kLower = "itemday>=date_trunc('day',(($1::timestamp(0)-15*interval '1 day'))::timestamp)+interval '1 day'";
const std::string kUpper = "itemday<date_trunc('day',(($1::timestamp(0)-2*interval '1 day'))::timestamp)";

std::string PerKeyword(const std::string& days) {
  return "from (SELECT clstab.cls, keystrings.keyword, clstab.clsid, kept.newstype, kept.itemday, kept.n FROM "
         "keystrings JOIN clstab ON keystrings.clsid = clstab.clsid CROSS JOIN LATERAL (SELECT "
         "newstab_daycounts.newstype, newstab_daycounts.itemday, newstab_daycounts.n FROM newstab_daycounts WHERE "
         "newstab_daycounts.keyword = keystrings.keyword" +
         days + " OFFSET 0) AS kept) AS clsnewstab_daycounts where ";
}

TEST(PgCategoryDayCounts, TheViewIsReadPerKeywordWithKindsAndDaysOnTheKey) {
  const std::string window = "dtime>($1::timestamp(0)-15*interval '1 day')";
  const std::string two = window + " and dtime<($1::timestamp(0)-2*interval '1 day')";
  struct Case {
    std::string count;  // the statement as the page sends it
    std::string days;   // the bounds tested on the key
  };
  const Case cases[] = {
      {"select count(1) as tot from clsnewstab where newstype in ('a','b') and clsid=3 and " + window,
       " AND newstype in ('a','b') AND " + kLower},
      {"select count(1) as tot from clsnewstab where newstype<>'新闻' and keyword='k' and newstype='it''s' and " +
           window,
       " AND newstype<>'新闻' AND newstype='it''s' AND " + kLower},
      {"select count(1) as tot from clsnewstab where newstype not in ('a') and " + window,
       " AND newstype not in ('a') AND " + kLower},
      {"select count(1) as tot from clsnewstab where cls='x and itemday' and " + two, " AND " + kLower + " AND " + kUpper},
      {"select count(1) as tot from clsnewstab where (newstype='a' or newstype is null) and " + window,
       " AND " + kLower},
  };
  for (const Case& c : cases) {
    const std::string planned = fulltext::PlanKeptDayCount(c.count);
    ASSERT_NE(planned.find("from clsnewstab_daycounts where "), std::string::npos) << c.count;
    const std::string read = pgplan::ReadCategoryDayCountsPerKeyword(planned);
    const size_t at = planned.find("from clsnewstab_daycounts where ");
    EXPECT_EQ(read, planned.substr(0, at) + PerKeyword(c.days) +
                        planned.substr(at + std::string("from clsnewstab_daycounts where ").size()))
        << c.count;
  }
}

TEST(PgCategoryDayCounts, OtherTextsStayAsTheyAre) {
  const char* const texts[] = {
      "select (select coalesce(sum(n),0) from newstab_daycounts where keyword='k' and itemday>='2026-01-01')",
      "select count(1) from clsnewstab where clsid=3",
      // a top-level "or", a text left open: nothing to read apart
      "select (select coalesce(sum(n),0) from clsnewstab_daycounts where clsid=1 or itemday>='2026-01-01')",
      "select (select coalesce(sum(n),0) from clsnewstab_daycounts where cls='x)",
  };
  for (const char* t : texts) EXPECT_EQ(pgplan::ReadCategoryDayCountsPerKeyword(t), t);
}

}  // namespace
