#pragma once
// The search services the user adds (table searchsource): a name, an address template
// holding {keyword} and optionally {page}, the encoding the keyword is sent in, the
// kind its items are stored as, and whether the collector asks it.
#include <string>
#include <string_view>
#include <vector>

#include "common/core/datetime.h"

class Connection;

struct SearchSource {
  int id = 0;
  std::string webname;    // stored as the item's source
  std::string searchurl;  // the address template
  std::string kwcode;     // "UTF-8" or "GBK"
  std::string newstype;   // stored as the item's kind
  bool enabled = false;
  DateTime cjdt{};        // its last collection (day 0: never)
};

// The enabled sources, longest unused first ({} on error).
std::vector<SearchSource> EnabledSearchSources(Connection& db);
// True when at least one source is enabled (false on error).
bool AnySearchSourceEnabled(Connection& db);
// Stamps the source's last collection; errors are ignored.
void StampSearchSource(Connection& db, int id);

// True when the template asks for a page number ({page}).
bool HasPagePlaceholder(std::string_view searchurl);
// The address of one request: every {keyword} becomes the prepared keyword
// percent-encoded in the source's encoding (GBK bytes for "GBK", else UTF-8), every
// {page} the page number counted from 1.
std::string SearchAddress(const SearchSource& source, std::string_view preparedKeyword, int page);
