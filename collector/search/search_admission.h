#pragma once
// The results of a search source as candidates of admission.
#include <vector>

#include "collector/admission/admission.h"
#include "collector/admission/collector_settings.h"
#include "collector/feeds/entry_admission.h"
#include "collector/feeds/feed_reader.h"
#include "collector/search/search_source.h"

class Connection;

// Offers the results to admission as the source's candidates for the keyword it was
// asked for, with every rule of a user source's items (filter words, match mode and
// scope, age, multiKey, duplicates, similar titles); a result without a date takes
// the time it was collected. Stored with the source's name and kind. Returns the
// number stored.
int AdmitSearchResults(Connection& db, const CollectorSettings& settings, const SearchSource& source,
                       const KeywordRow& keyword, const std::vector<FeedEntry>& results);
// The same, with what became of each result.
EntryAdmission AdmitSearchResultsInDetail(Connection& db, const CollectorSettings& settings, const SearchSource& source,
                                          const KeywordRow& keyword, const std::vector<FeedEntry>& results);
