#include "collector/lines/page_walk.h"

#include <algorithm>

#include "common/text/markup.h"
#include "common/text/page_text.h"

void DeleteUpTo(PageWalk& page, long n) {
  if (n <= 0) return;
  page.at_ += std::min(static_cast<std::size_t>(n), page.page_.size() - page.at_);
}

void DeleteBefore(PageWalk& page, std::string_view marker) {
  const int p = PosExact(marker, page);
  if (p > 0) DeleteUpTo(page, p - 1);
}

std::string CutItem(PageWalk& page, std::string_view start, std::string_view end, std::string_view listEnd) {
  std::string item = CutBetween(page, start, end);
  if (!item.empty()) return item;
  const int a = PosNoCase(start, page);
  if (a == 0) return item;
  const std::string_view rest = page.Rest().substr(static_cast<std::size_t>(a - 1) + start.size());
  if (PosNoCase(end, rest) > 0) return item;  // an end marker after the start: the cut stays as it is
  const int stop = listEnd.empty() ? 0 : PosNoCase(listEnd, rest);
  item = std::string(stop > 0 ? rest.substr(0, static_cast<std::size_t>(stop - 1)) : rest);
  page.Clear();
  return item;
}
