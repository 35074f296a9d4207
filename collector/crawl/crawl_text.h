#pragma once
// Case-insensitive searching for the crawl operations, on top of the line helpers
// of page_text.h. Searches go through PosNoCaseFrom, so they step over double-byte
// characters; indexes here are 0-based.
#include <string>
#include <string_view>

#include "common/text/page_text.h"

namespace crawl {

// Folds the ASCII letters to lower case.
std::string Lower(std::string_view text);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool ContainsNoCase(std::string_view text, std::string_view needle);
// Index of the first case-insensitive occurrence at or after `from`, or npos.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from = 0);
// Removes every byte equal to one of `bytes`.
std::string RemoveBytes(std::string_view text, std::string_view bytes);

}  // namespace crawl
