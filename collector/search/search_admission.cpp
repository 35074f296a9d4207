#include "collector/search/search_admission.h"

#include "collector/feeds/entry_admission.h"

int AdmitSearchResults(Connection& db, const CollectorSettings& settings, const SearchSource& source,
                       const KeywordRow& keyword, const std::vector<FeedEntry>& results) {
  return AdmitSearchResultsInDetail(db, settings, source, keyword, results).stored;
}

EntryAdmission AdmitSearchResultsInDetail(Connection& db, const CollectorSettings& settings, const SearchSource& source,
                                          const KeywordRow& keyword, const std::vector<FeedEntry>& results) {
  const UserSource owner{source.webname, source.newstype, ""};
  return AdmitEntriesForKeywords(db, settings, owner, {keyword}, results);
}
