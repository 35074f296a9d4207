#pragma once
// The parts of a page that belong to the site around its content rather than to the
// content: its navigation, header and footer, tag lists and breadcrumbs. Result pages
// put links there as wide as titles ("网易新闻视频版", "About NetEase") that are no
// results.
#include <cstddef>
#include <string_view>
#include <vector>

struct ByteRange {
  std::size_t begin = 0;
  std::size_t end = 0;   // just past the element's end tag
};

// The elements <nav>, <header> and <footer>, and any element whose class or id holds one
// of the words of such parts ("nav", "menu", "header", "footer", "copyright", "breadcrumb",
// "tags", ... words split at anything but letters and digits, so "ntes-nav-select" and
// "footer_links" count) from its start tag to its matching end tag, outermost only, in
// page order. An element whose end tag is missing, or that holds more than half of the
// page, counts for nothing (its inner elements are looked at).
std::vector<ByteRange> SiteChrome(std::string_view page);

// True when the offset lies inside one of the ranges (in page order, not overlapping).
bool InsideAny(const std::vector<ByteRange>& ranges, std::size_t at);
