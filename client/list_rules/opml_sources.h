#pragma once
// The information-source list as an outline (OPML) file: every source in the folder
// of its group, a source read as a feed with its feed address (xmlUrl), any other
// with its page address (htmlUrl); and the import of such a file from any feed reader.
#include <string>
#include <vector>
#include <string_view>

class Connection;

// The OPML 2.0 document (UTF-8) of every source, groups in the order of their first source.
std::string SourcesAsOpml(Connection& conn);

struct OpmlImport {
  bool readable = false;  // false: the file is no outline file; nothing was stored
  int added = 0;          // sources stored
  int skipped = 0;        // entries whose address is already a source
  int groupsAdded = 0;    // groups created from the file's folders
  std::vector<std::string> groups;  // the groups of the sources stored, each once
};

// Stores every subscription of the file as a source, all of it or nothing: the
// address is the feed address, else the page address (normalised as the source dialog
// does); the name is the outline's title or text; the group is the nearest folder
// (tidied as group names are; "默认" at the top level), created when missing. A source
// whose address is known is skipped. New sources are enabled, "新闻", "快速采集".
OpmlImport ImportOpmlSources(Connection& conn, std::string_view file);
