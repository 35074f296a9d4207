/*
 * Decides whether a fetched page is an article. A title wider than 10 is enough; a narrower title
 * needs a long stretch of Chinese text between links, which then becomes the content. The date
 * comes from FindDate on the page text with tags removed, combined with the stated time, and falls
 * back to today only when the rules say so.
 */
#include "collector/crawl/crawl_article.h"

#include "collector/crawl/crawl_dates.h"
#include "collector/crawl/crawl_links.h"
#include "collector/crawl/crawl_stated_time.h"
#include "collector/crawl/crawl_text.h"
#include "common/text/display_width.h"
#include "common/core/datetime.h"
#include "common/platform/clock.h"
#include "common/platform/pacing.h"
#include "common/text/markup.h"

using namespace crawl;

namespace {

constexpr auto npos = std::string::npos;

// The first text between the end of one anchor and the start of the next that holds
// more than `minHan` Chinese characters; false when there is none.
bool LongStretch(const std::string& page, int minHan, std::string& stretch) {
  std::size_t d = FindNoCase(page, "</a>");
  std::size_t e = d == npos ? npos : FindNoCase(page, "<a ", d);
  while (d != npos && e != npos) {
    // The stretch starts after the 4 bytes of "</a>". When the next "<a " lies within those bytes,
    // the stretch is empty.
    const std::string_view s = std::string_view(page).substr(d + 4, e > d + 4 ? e - d - 4 : 0);
    if (HanCount(s) > minHan) {
      stretch = std::string(s);
      return true;
    }
    // Pauses 1 between stretches that fall short.
    Pause(1);
    d = FindNoCase(page, "</a>", e);
    e = d == npos ? npos : FindNoCase(page, "<a ", d);
  }
  return false;
}

}  // namespace

int HanCount(std::string_view text) {
  int count = 0;
  for (unsigned char c : text)
    if (c > 126) ++count;
  // Six high bytes give 3; an odd count rounds down.
  return count / 2;
}

ArticleRules SubscriptionArticleRules() {
  // The rules are 80 characters, 1000 ms before each date window, and no date when the page is
  // undated.
  return ArticleRules{80, 1000, false};
}

Article FindArticle(std::string_view title, std::string_view body, const ArticleRules& rules,
                    std::optional<DateTime> stated) {
  Article out;
  out.content = std::string(body);
  // An empty body is never an article.
  if (body.empty()) return out;
  const std::string page = StripSelectScript(body);
  if (DisplayWidth(title) > 10) {
    out.isArticle = true;
  } else {
    std::string stretch;
    if (!LongStretch(page, rules.minHanStretch, stretch)) return out;
    out.isArticle = true;
    out.content = stretch;
  }
  out.date = ArticleDate(FindDate(StripTagsNbsp(page), rules.datePauseMs), stated);
  if (out.date.empty() && rules.todayWhenUndated) out.date = FormatDate(Now());
  return out;
}
