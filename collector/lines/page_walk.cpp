#include "collector/lines/page_walk.h"

#include <algorithm>

#include "common/text/page_text.h"

void DeleteUpTo(PageWalk& page, long n) {
  if (n <= 0) return;
  page.at_ += std::min(static_cast<std::size_t>(n), page.page_.size() - page.at_);
}

void DeleteBefore(PageWalk& page, std::string_view marker) {
  const int p = PosExact(marker, page);
  if (p > 0) DeleteUpTo(page, p - 1);
}
