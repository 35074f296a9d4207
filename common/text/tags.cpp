// Removing markup from fragments of pages.
#include <algorithm>
#include <vector>

#include "common/platform/pacing.h"
#include "common/text/byte_text.h"
#include "common/text/markup.h"

using namespace bytetext;


namespace {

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

std::string WithoutAnchors(std::string_view text) {
  std::string s(text);
  // The search for "<a " walks the characters from position 1. A deletion leaves
  // the bytes before it alone, so the walk resumes at the first place on its path
  // that the join can have changed (a match may straddle it), which finds what a
  // new search from position 1 would find.
  std::vector<size_t> path;  // the places the walk has visited, in order
  size_t i = 0;
  for (int deletions = 0; deletions < 1001; ++deletions) {
    while (i + 3 <= s.size() && !MatchesNoCaseAt("<a ", s, i)) {
      path.push_back(i);
      i += IsLead(s[i]) ? 2 : 1;
    }
    if (i + 3 > s.size()) break;
    int a = static_cast<int>(i + 1);
    int b = PosNoCaseFrom("</a>", s, a);
    if (b <= 0) break;
    s.erase(i, static_cast<size_t>(b - a + 4));
    const size_t seam = i;
    while (!path.empty() && path.back() + 2 >= seam) {
      i = path.back();
      path.pop_back();
    }
  }
  return s;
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
  std::string s(text);
  // Every removal leaves the bytes before the tag as they were, so the next "<" is
  // searched from where the removed one stood (the same character steps as from 1).
  int from = 1;
  for (;;) {
    int a = PosNoCaseFrom("<", s, from);
    if (a <= 0) break;
    int b = PosNoCaseFrom(">", s, a);
    if (b <= 0) break;
    Pause(1);
    s.erase(static_cast<size_t>(a - 1), static_cast<size_t>(b - a + 1));
    from = a;
  }
  return s;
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
    return WithoutAnchors(text);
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
