#pragma once
// Admission of the items found for a user-defined information source: a feed's
// entries, the results of a source's own search service, or an article the crawl
// found. Every item is tested against each enabled keyword assigned to the source's
// group, exactly as the crawl's articles are: filter words, the match mode and scope,
// the duplicate policy (multiKey), the duplicate test by address and highlighted
// title, the similar-title test and the age limit (days). An admitted item is stored
// in newstab once per matching keyword, with the source's name and type and
// userdefine set.
#include <map>
#include <string>
#include <vector>

#include "collector/admission/admission.h"
#include "collector/admission/collector_settings.h"
#include "collector/feeds/feed_reader.h"
#include "common/core/datetime.h"

class Connection;

// What a stored item takes from its source.
struct UserSource {
  std::string name;       // websource.webname: the item's source
  std::string newstype;   // websource.newstype: the item's kind
  std::string groupname;  // keywords whose source list names this group take part
};

// The enabled keywords whose source list names the group, newest first. Throws
// StoreError when the query fails.
std::vector<KeywordRow> GroupKeywords(Connection& db, const std::string& group);

// One item that passed the filter words and the age limit.
struct SourceItem {
  std::string title;    // plain title; stored with the keyword's words highlighted
  std::string link;
  std::string text;     // what "全文匹配" looks into besides the title
  std::string summary;  // stored in nrzy when not empty
  DateTime time;
};

// The stored titles the similar-title test compares with, read once per statement for
// a whole list of items instead of once per item; titles stored meanwhile are added.
class RecentTitles {
 public:
  // The titles of the statement's rows; throws StoreError when it fails.
  const std::vector<std::string>& Of(Connection& db, const std::string& statement);
  void Add(const std::string& statement, const std::string& title);

 private:
  std::map<std::string, std::vector<std::string>> sets_;
};

// Why an item was not stored (for the last keyword that refused it).
enum class Refusal { None, Filtered, Incomplete, TooOld, NoKeyword, Duplicate, Similar, Failed };

// Keyword test, duplicate and similar-title tests and the stored row, for each
// keyword in turn. Returns how many rows were stored. Database errors drop the item
// for that keyword only. With `recent`, the similar-title test reads the stored titles
// from it (one reading for a list of items) instead of querying them for every item.
// With `refusal`, an item stored for no keyword says why.
int AdmitForKeywords(Connection& db, const CollectorSettings& settings, const UserSource& source,
                     const std::vector<KeywordRow>& keywords, const SourceItem& item,
                     RecentTitles* recent = nullptr, Refusal* refusal = nullptr);

struct EntryAdmission {
  int offered = 0;  // entries that passed the filter words, the address, title and age tests
  int stored = 0;   // rows stored (an entry may be stored once per keyword)
  int tooOld = 0;   // entries dropped for being older than `days` days
  bool noKeywords = false;  // no enabled keyword collects from the source's group
  std::vector<Refusal> refusals;  // one per entry, in order: None when it was stored
};

// Every entry as a candidate of the source. An entry without a time takes the time
// it was collected (now); one older than `days` days is dropped; one ahead of now
// is stored with now. The summary fills nrzy (cut to 1,000 bytes). The keywords of
// the group and the stored titles to compare with are read once for the whole list.
EntryAdmission AdmitSourceEntries(Connection& db, const CollectorSettings& settings, const UserSource& source,
                                  const std::vector<FeedEntry>& entries);
// The same for the given keywords instead of the group's: the results a search
// source gave for the one keyword it was asked for.
EntryAdmission AdmitEntriesForKeywords(Connection& db, const CollectorSettings& settings, const UserSource& source,
                                       const std::vector<KeywordRow>& keywords, const std::vector<FeedEntry>& entries);
