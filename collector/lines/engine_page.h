#pragma once
// One result page of a built-in engine while the engine's own markers cut it. The
// engine shows it each result its markers gave (Cut: counted when it has a title and
// an address);
// when the page is done, however the engine leaves it, a page that answered with
// content but gave none is read again by the generic result-list reading of the
// search sources (collector/search/search_results): the results that carry the
// keyword's words go to the engine's own admission through `offer`. Either way the
// engine's state is noted (collector/lines/engine_state).
//
//   PageWalk page(FetchPage(address));
//   EnginePage watch(db, *this, "36NS", page, address, keyword.keyword,
//                    [&](const FeedEntry& e) { ... the engine's admission ... });
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "collector/feeds/feed_reader.h"
#include "collector/lines/engine_state.h"

class Connection;
class LineThread;
class PageWalk;

class EnginePage {
 public:
  using Offer = std::function<void(const FeedEntry&)>;
  EnginePage(Connection& db, const LineThread& line, std::string tag, const PageWalk& page, std::string address,
             std::string keyword, Offer offer);
  ~EnginePage();
  EnginePage(const EnginePage&) = delete;
  EnginePage& operator=(const EnginePage&) = delete;

  // A result the engine's markers gave: counted when it has a title and an "http" address.
  void Cut(std::string_view title, std::string_view url);

 private:
  void Finish();

  Connection& db_;
  const LineThread& line_;
  std::string tag_;
  const PageWalk& page_;
  std::string address_;
  std::string keyword_;
  Offer offer_;
  int cut_ = 0;
};

// The results of the generic reading of a result page (GBK) fetched from `address` that
// hold every word of the keyword in their title or in the text next to them.
std::vector<FeedEntry> ResultsWithKeyword(std::string_view page, std::string_view address, std::string_view keyword);
