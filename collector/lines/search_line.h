#pragma once
// The search source line ("searchthread", pane "搜索源采集"): for every keyword of the
// news line's rotation it asks each enabled search source of the user (searchsource),
// reads the answer (a feed, or an HTML result page) and offers every result to
// admission as a candidate of that source. It is started only while a source is enabled.
#include <string>
#include <vector>

#include "collector/admission/admission.h"
#include "collector/lines/line_thread.h"
#include "collector/search/search_admission.h"
#include "collector/search/search_answer.h"
#include "collector/search/search_source.h"

class Connection;

class TSearchThread : public LineThread {
 public:
  TSearchThread();
  void Execute() override;

  // Every source for one keyword.
  void CollectKeyword(Connection& db, const std::vector<SearchSource>& sources, const KeywordRow& keyword);
  // The pages of one source for one keyword: page 1, and while the template holds {page}
  // the next ones up to `pageCount`, until a page brings nothing new or only old results.
  void SearchSourceFor(Connection& db, const SearchSource& source, const KeywordRow& keyword);
};

// Adds "searchthread" to the line registry.
void RegisterSearchLine();
