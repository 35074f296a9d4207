#include "collector/crawl/crawl_dates.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "collector/crawl/crawl_text.h"
#include "common/core/datetime.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/pacing.h"
#include "common/text/markup.h"

using namespace crawl;

namespace {

constexpr int kMaxWindows = 500;
constexpr std::size_t kWindowBytes = 50;
constexpr auto npos = std::string::npos;

// Writes the window's Chinese and full-width date marks as "-", ":" and figures.
std::string NormaliseWindow(std::string window) {
  static const std::vector<std::pair<std::string, std::string>> kRules = [] {
    std::vector<std::pair<std::string, std::string>> r = {
        {"　"_gbk, " "}, {"/", "-"}, {".", "-"}, {"、"_gbk, "-"}, {"年"_gbk, "-"}, {"月"_gbk, "-"},
        {"日 "_gbk, " "}, {"日"_gbk, " "}, {"号"_gbk, " "}, {"时"_gbk, ":"}, {"分"_gbk, ":"}, {"秒"_gbk, " "}};
    const std::pair<std::string, std::string> numerals[] = {
        {"一"_gbk, "1"}, {"二"_gbk, "2"}, {"三"_gbk, "3"}, {"四"_gbk, "4"}, {"五"_gbk, "5"},
        {"六"_gbk, "6"}, {"七"_gbk, "7"}, {"八"_gbk, "8"}, {"九"_gbk, "9"}};
    r.insert(r.end(), std::begin(numerals), std::end(numerals));
    r.emplace_back("零"_gbk, "0");
    r.emplace_back("Ｏ"_gbk, "0");
    r.emplace_back("O", "0");  // either case
    r.emplace_back("："_gbk, ":");
    return r;
  }();
  for (const auto& [from, to] : kRules) window = ReplaceAllNoCase(window, from, to);
  return window;
}

// Index of the next year 2010-2099 ("20", a digit 1-9, a digit) at or after `from`.
std::size_t FindYear(std::string_view w, std::size_t from) {
  for (std::size_t i = from; i + 4 <= w.size(); ++i)
    if (w[i] == '2' && w[i + 1] == '0' && w[i + 2] >= '1' && w[i + 2] <= '9' && w[i + 3] >= '0' && w[i + 3] <= '9')
      return i;
  return npos;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && s.size() <= 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The year-month-day shape of the first 9 bytes: a "-" as fifth character, the rest
// figures (blanks at the ends aside, so that "2024-5-6 " of a one-figure month and day passes).
bool LooksLikeDate(std::string_view g) {
  if (g.find('-') == npos) return false;
  const std::string t = Trim(g);
  if (t.size() < 5 || t[4] != '-') return false;
  return AllDigits(RemoveBytes(t, "-"));
}

std::string StripTrailing(std::string s, std::string_view bytes) {
  while (!s.empty() && bytes.find(s.back()) != std::string_view::npos) s.pop_back();
  return s;
}

// The date text that starts the window, or "" when it does not hold a good one.
std::string DateAt(std::string_view w) {
  if (!LooksLikeDate(w.substr(0, 9))) return "";
  std::size_t run = 0;
  while (run < w.size() && run < 20 && (w[run] == ' ' || w[run] == '-' || w[run] == ':' || (w[run] >= '0' && w[run] <= '9')))
    ++run;
  std::string g = Trim(w.substr(0, run));
  g = ReplaceAllNoCase(g, "　"_gbk, " ");
  g = ReplaceAllNoCase(g, "  ", " ");
  const std::size_t blank = g.find(' ');
  const std::string h = g.substr(0, blank);
  std::string rest = blank == npos ? "" : Trim(g.substr(blank + 1, 20));
  if (h.find(':') != npos || std::count(h.begin(), h.end(), '-') != 2) return "";
  rest = StripTrailing(rest, ":-");
  if (rest.find(':') == npos || rest.find('-') != npos) g = h;
  g = StripTrailing(g, "-:");
  DateTime t;
  if (!ParseDateTime(g, t) || !(t < Now().AddDays(1))) return "";
  return g;
}

// The next "2" or "二" at or after a place, a character boundary: both searches step
// over whole characters, so the trail byte of one character and the lead byte of the
// next never pass for a "二". Places are asked for in increasing order; each search
// keeps its last hit and the place it walked to, and searches again only when the
// place asked for lies past that hit or off its walk, so a page is read about twice
// however many places are asked for.
class Candidates {
 public:
  explicit Candidates(std::string_view plain) : plain_(plain), two_{"2"}, twoHan_{"二"_gbk} {}
  std::size_t From(std::size_t from) { return std::min(Next(two_, from), Next(twoHan_, from)); }

 private:
  struct Search {
    std::string needle;
    std::size_t walked = npos;  // a place on the walk of the last search, at or before the next `from`
    std::size_t found = npos;   // the last search's hit (npos: none up to the end)
  };
  std::size_t Next(Search& s, std::size_t from) {
    if (s.walked != npos)
      while (s.walked < from) s.walked += static_cast<unsigned char>(plain_[s.walked]) >= 0x80 ? 2 : 1;
    if (s.walked != from || from > s.found || s.found == npos) {
      if (s.walked == from && s.found == npos) return npos;  // nothing further on this walk
      s.found = FindNoCase(plain_, s.needle, from);
      s.walked = from;
    }
    return s.found;
  }
  std::string_view plain_;
  Search two_, twoHan_;
};

}  // namespace

std::string FindDate(std::string_view plain, int pauseMs, int pauseBudgetMs) {
  Candidates candidates(plain);
  PauseBudget pauses(pauseBudgetMs);
  std::size_t p = candidates.From(0);
  for (int n = 0; p != npos && n < kMaxWindows; ++n) {
    pauses.Pause(pauseMs);
    std::string w = NormaliseWindow(std::string(plain.substr(p, kWindowBytes)));
    for (std::size_t y = FindYear(w, 0); y != npos; y = FindYear(w, 0)) {
      w.erase(0, y);
      std::string date = DateAt(w);
      if (!date.empty()) return date;
      w.erase(0, 3);
    }
    p = candidates.From(p + (static_cast<unsigned char>(plain[p]) >= 0x80 ? 2 : 1));
  }
  return "";
}
