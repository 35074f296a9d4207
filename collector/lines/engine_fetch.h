#pragma once
// The fetch variants the search engines use, each ending in the UTF-8 rule.
#include <optional>
#include <string>

// Utf8OrRaw where a result of only blanks also counts as empty (the input is kept).
std::string Utf8OrRawTrimmed(const std::string& text);

// The socket client (no redirects); nullopt when the request fails.
std::optional<std::string> SocketPage(const std::string& url, int readTimeoutMs, bool useProxy);

// The socket client, and on its failure XML-HTTP; nullopt when both fail.
std::optional<std::string> SocketOrXmlPage(const std::string& url, int readTimeoutMs, bool useProxy);

// XML-HTTP, and when it raises FetchPage.
std::string XmlOrFetchPage(const std::string& url);

// The address of a result as a browser reads it off the result page at `resultPage`
// (PageAddress: character references decoded, "//host/..." with the page's scheme).
// An address relative to the search service stays as written, for the engines'
// "http" test to drop.
std::string ResultAddress(const std::string& written, const std::string& resultPage);

// The current time "hh:mm:ss" and date-time as the progress and log lines write them.
std::string TimeNow();
std::string DateTimeNow();
