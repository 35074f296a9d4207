/*
 * Watches one engine result page with scope-bound state. The engine calls Cut for each result its
 * markers give; the destructor runs Finish, so Finish also runs when the engine leaves the page
 * through an exception. Finish notes how the page was read, and when nothing was cut from a
 * non-blank page it offers the generic reading's results that carry the keyword. Exceptions from
 * that reading are swallowed in the destructor.
 */
#include "collector/lines/engine_page.h"

#include <exception>

#include "collector/lines/line_thread.h"
#include "collector/lines/page_walk.h"
#include "collector/search/search_results.h"
#include "common/text/markup.h"
#include "common/text/page_text.h"

std::vector<FeedEntry> ResultsWithKeyword(std::string_view page, std::string_view address, std::string_view keyword) {
  std::vector<FeedEntry> kept;
  for (FeedEntry& e : ReadResultList(page, address))
    if (HasAllWords(keyword, e.title + " " + e.summary)) kept.push_back(std::move(e));
  return kept;
}

// line_ and page_ are references: the LineThread and PageWalk must outlive the EnginePage, since
// Finish reads them in the destructor.
EnginePage::EnginePage(Connection& db, const LineThread& line, std::string tag, const PageWalk& page,
                       std::string address, std::string keyword, Offer offer)
    : db_(db),
      line_(line),
      tag_(std::move(tag)),
      page_(page),
      address_(std::move(address)),
      keyword_(std::move(keyword)),
      offer_(std::move(offer)) {}

void EnginePage::Cut(std::string_view title, std::string_view url) {
  // Results with a blank title or a non-http address are not counted, so a page that gave only
  // such results still gets the generic reading.
  if (!Trim(title).empty() && BeginsWithHttp(url)) ++cut_;
}

EnginePage::~EnginePage() {
  try {
    Finish();
  } catch (const std::exception&) {
    // the rest of the generic reading is abandoned, as an error abandons a page
  }
}

void EnginePage::Finish() {
  if (line_.Halted()) return;
  const Pane pane = line_.MonitorPane();
  // Any counted result means the engine's own markers read the page, and no generic reading
  // follows.
  if (cut_ > 0) return NoteEnginePage(db_, pane, tag_, PageReading::Own);
  if (Trim(page_.Whole()).empty()) return NoteEnginePage(db_, pane, tag_, PageReading::Empty);
  const std::vector<FeedEntry> results = ResultsWithKeyword(page_.Whole(), address_, keyword_);
  // The state is noted before any result is offered: Unreadable when a non-blank page gave no
  // result with the keyword's words, Fallback otherwise.
  NoteEnginePage(db_, pane, tag_, results.empty() ? PageReading::Unreadable : PageReading::Fallback);
  for (const FeedEntry& e : results) {
    // Halted is checked before each offer, so a stop ends the offering midway.
    if (line_.Halted()) return;
    offer_(e);
  }
}
