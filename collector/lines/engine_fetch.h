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

// The current time "hh:mm:ss" and date-time as the progress and log lines write them.
std::string TimeNow();
std::string DateTimeNow();
