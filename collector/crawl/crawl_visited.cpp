/*
 * Membership is a plain substring search of one lower-cased, comma-joined string, so any part of a
 * stored address also counts as visited.
 */
#include "collector/crawl/crawl_visited.h"

#include "collector/crawl/crawl_text.h"

bool VisitedList::Contains(std::string_view url) const {
  return folded_.find(crawl::Lower(url)) != std::string::npos;
}

void VisitedList::Add(std::string_view url) {
  folded_ += ',';
  folded_ += crawl::Lower(url);
}
