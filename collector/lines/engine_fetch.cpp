/*
 * Wraps the fetch clients of the search engines so that every page passes through Utf8OrRaw, with
 * the raw text kept when conversion leaves only blanks. SocketOrXmlPage tries the socket client
 * and then XML-HTTP, swallowing both failures. XmlOrFetchPage tries XML-HTTP and then FetchPage,
 * whose exceptions reach the caller.
 */
#include "collector/lines/engine_fetch.h"

#include <exception>

#include "common/text/page_text.h"
#include "common/core/datetime.h"
#include "common/net/fetch.h"
#include "common/platform/clock.h"
#include "common/text/page_address.h"

std::string Utf8OrRawTrimmed(const std::string& text) {
  std::string converted = Utf8OrRaw(text);
  // The test trims a copy, and the returned text is untrimmed: a result of "  " returns the input,
  // and a non-blank result is returned as converted.
  return Trim(converted).empty() ? text : converted;
}

std::optional<std::string> SocketPage(const std::string& url, int readTimeoutMs, bool useProxy) {
  try {
    return Utf8OrRawTrimmed(SocketHttpGet(url, readTimeoutMs, useProxy, false));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> SocketOrXmlPage(const std::string& url, int readTimeoutMs, bool useProxy) {
  if (auto page = SocketPage(url, readTimeoutMs, useProxy)) return page;
  try {
    return Utf8OrRawTrimmed(XmlHttpGetText(url));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string XmlOrFetchPage(const std::string& url) {
  try {
    return Utf8OrRawTrimmed(XmlHttpGetText(url));
  } catch (const std::exception&) {
    // Exceptions from FetchPage are not caught here.
    return Utf8OrRawTrimmed(FetchPage(url));
  }
}

std::string TimeNow() { return FormatTime(Now()); }
std::string DateTimeNow() { return FormatDateTime(Now()); }

std::string ResultAddress(const std::string& written, const std::string& resultPage) {
  // KeepAsWritten leaves a relative address unresolved instead of joining it to the result page.
  return PageAddress(written, resultPage, RelativeAddress::KeepAsWritten);
}
