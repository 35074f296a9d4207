/*
 * Turns a crawled item's date text into its stored time: blank text or any CheckAge verdict other
 * than Fresh gives nullopt, and a future time becomes now.
 */
#include "collector/crawl/crawl_item_time.h"

#include "collector/admission/admission.h"
#include "common/text/page_text.h"
#include "common/platform/clock.h"

std::optional<DateTime> CrawledItemTime(const CollectorSettings& settings, std::string_view dateText) {
  const std::string text = Trim(dateText);
  if (text.empty()) return std::nullopt;
  DateTime time;
  if (CheckAge(settings, text, time) != Age::Fresh) return std::nullopt;
  const DateTime now = Now();
  return time > now ? now : time;
}
