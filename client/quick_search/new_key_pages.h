#pragma once
// The result pages of the two services the quick search for a new keyword asks:
// the 360 news search and the Sina blog search. Each page is cut into its items
// in page order; the rules that judge them are the thread's. Item addresses are read
// as browsers read them off the page at `pageUrl` (PageAddress: character references
// decoded, "//host/..." with the page's scheme); relative ones stay as written, for
// the thread's "http" test to drop.
#include <string>
#include <vector>

struct FoundItem {
  std::string url;
  std::string title;  // with the engine's "<em>" highlight
  std::string date;   // as the page writes it (news) or as found in the item (blogs)
  std::string source;
  std::string summary;
};

std::vector<FoundItem> ParseNewsPage(std::string page, const std::string& pageUrl);
std::vector<FoundItem> ParseBlogPage(std::string page, const std::string& pageUrl);

// The search text of a keyword, UTF-8 and URL-encoded: trimmed, and in "精准匹配"
// each blank-separated word quoted ("a b" -> "\"a\" \"b\"").
std::string NewKeySearchText(const std::string& keyword, const std::string& matchMode);
