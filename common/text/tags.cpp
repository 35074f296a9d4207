// Removing markup from fragments of pages.
#include <algorithm>
#include <limits>

#include "common/platform/pacing.h"
#include "common/text/byte_text.h"
#include "common/text/markup.h"

using namespace bytetext;


namespace {

constexpr long kMaxAnchorDeletions = 1001;

std::string StripLoose(std::string_view text) {
  // Equivalent to: while the text holds both a "<" and a ">", delete the first ">"
  // when it comes before the first "<", otherwise everything from the first "<" to
  // the first ">". Each step only ever removes bytes at or after the kept prefix.
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  size_t p = text.find('<');
  size_t q = text.find('>');
  while (p != std::string_view::npos && q != std::string_view::npos) {
    if (q < p) {
      out.append(text.substr(i, q - i));
    } else {
      out.append(text.substr(i, p - i));
    }
    i = q + 1;
    if (p < i) p = text.find('<', i);
    q = text.find('>', i);
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

std::string HrefValue(std::string_view text) {
  int a = PosNoCaseFrom("href=", text, 1);
  int b = PosNoCaseFrom(">", text, a);
  if (a <= 0 || b <= 0) return {};
  std::string value = CopyBytes(text, a + 5, b - a - 5);
  value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == '"' || c == '\''; }),
              value.end());
  return std::string(TrimBlanks(value));
}

}  // namespace

std::string StripTags(std::string_view text) {
  // About 1 ms per removed tag, up to a bound for the whole text.
  PauseBudget pauses(kPagePauseBudgetMs);
  return DeleteSpans(text, "<", ">", std::numeric_limits<long>::max(), [&] { pauses.Pause(1); });
}

std::string StripTagsLoose(std::string_view text) {
  try {
    return StripLoose(text);
  } catch (...) {
    return std::string(text);
  }
}

std::string StripTagsNbsp(std::string_view text) {
  try {
    return ReplaceEvery(StripLoose(text), "&nbsp;", "", Case::Ignore);
  } catch (...) {
    return std::string(text);
  }
}

std::string RemoveAnchors(std::string_view text) {
  try {
    return DeleteSpans(text, "<a ", "</a>", kMaxAnchorDeletions);
  } catch (...) {
    return {};
  }
}

std::string HrefOf(std::string_view text) {
  try {
    return HrefValue(text);
  } catch (...) {
    return {};
  }
}
