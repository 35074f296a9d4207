#pragma once
// The 1,000,000-item database shared by the store, page, search and keyword-analysis
// benchmarks (another size with "--items N", another span of days with "--days D"),
// and the states of the query planner's statistics they are measured in.
#include <string>
#include <vector>

#include "common/core/datetime.h"

namespace bench {

constexpr int kItems = 1000000;
constexpr int kDays = 30;
// The items of the filled file: kItems, or N when the program was given "--items N";
// the days they are spread over: kDays, or D when given "--days D" (an archive that
// grows by days keeps the items of a day: 5,000,000 over 150 days are as dense as
// 1,000,000 over 30). TakeItemsOption takes both out of the arguments.
int Items();
int Days();
void TakeItemsOption(int& argc, char** argv);
constexpr int kCategories = 20;
constexpr int kKeywordsPerCategory = 10;
// The benchmarks' "now": the items lie in the Days() days before it.
DateTime FillNow();

std::string Keyword(int category, int k);  // UTF-8
std::string Category(int category);        // UTF-8

// The default places: the shipped file beside the build, the filled cache in /tmp
// (/tmp/newsdesk-bench-1m.mdb, or /tmp/newsdesk-bench-<N>.mdb for another size,
// /tmp/newsdesk-bench-<N>-<D>d.mdb for another span of days).
std::string ShippedDatabase();
std::string FilledDatabase();

// Makes `path` once from a copy of the shipped file: categories, keywords, one
// subscription and Items() items, as a user's file that has grown to that size:
// every index of the shipped file in place and the planner statistics the shipped
// file carries, but, as a file of an older build, without the full-text index and
// the kept counts (the schema upgrade makes them; the benchmarks time that). One
// item in 5,000 holds the rare words "台风" and "Typhoon". Later calls find the
// file and leave it.
void EnsureFilled(const std::string& shipped, const std::string& path);

// A new program folder `name` under the temporary folder holding a copy of the
// shipped file, made the program folder of this process; returns its path.
std::string FreshProgramFolder(const std::string& name);

// Copies the filled file (with its journal folded in) to `copy`, replacing it.
void CopyDatabase(const std::string& from, const std::string& copy);

// Takes the full-text index and the kept counts (with their triggers and views) out
// of `path`, as a file of an older build is: the filled file may have been upgraded
// in place by a program run on it, and a copy measured "without the index" must not
// keep them.
void WithoutFulltext(const std::string& path);

// What the query planner knows about the items when a page is built.
enum class Statistics {
  None,      // nothing for newstab (a file whose statistics were lost)
  Shipped,   // the rows the shipped file carries, as the schema upgrade leaves them
  Analyzed,  // a full ANALYZE of the filled file
  Sampled,   // a sampled ANALYZE (analysis_limit), as another tool may leave them; the programs analyse in full
};
const std::vector<Statistics>& AllStatistics();
const char* StatisticsName(Statistics s);

// Puts the statistics of `path` into state `s`, on a handle of its own that is
// closed again, so that every connection opened afterwards plans with them.
void SetStatistics(const std::string& path, const std::string& shipped, Statistics s);

}  // namespace bench
