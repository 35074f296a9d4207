#pragma once
// The "测试" of a search source: one request for one keyword, read as the line reads
// it and run through admission inside a transaction that is rolled back, so that the
// user sees what would be stored and nothing is.
#include <string>
#include <vector>

#include "collector/feeds/entry_admission.h"
#include "collector/search/search_answer.h"
#include "collector/search/search_source.h"

class Connection;

struct PreviewRow {
  std::string title;
  std::string link;
  std::string date;     // the date it would be stored with ("yyyy-mm-dd hh:mm:ss")
  bool wouldStore = false;
  std::string verdict;  // "将保存" or why not (GBK)
};

struct SearchPreview {
  std::string url;      // the address asked
  SearchAnswer answer;
  std::vector<PreviewRow> rows;
};

// Why a result would not be stored, in a word or two: "重复", "相似", "含过滤词",
// "不含关键词", "过旧" (GBK).
std::string RefusalText(Refusal why);
// The first keyword of the news line's rotation, "" when there is none.
std::string FirstRotationKeyword(Connection& db);
// Asks the source's first page for the keyword. The settings (match, filter words, days,
// similarity) are read from the database as the collector reads them at start.
SearchPreview PreviewSearchSource(Connection& db, const SearchSource& source, const std::string& keyword);
// One line about the answer: how it was read and how many results would be stored (GBK).
std::string PreviewSummary(const SearchPreview& preview);
