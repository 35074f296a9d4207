#pragma once
// A fetched result page that a line takes apart from the front, one result at a
// time, with the same steps as on a plain string (common/text/page_text.h): the
// bytes already passed are skipped by an offset instead of being erased, so that
// reading a page of many results takes time in step with its size, not its square.
// What is left of the page reads as a std::string_view, so the search and cut
// helpers (PosNoCase, CutBetween, ...) take it as they take a string.
#include <string>
#include <string_view>

class PageWalk {
 public:
  PageWalk() = default;
  explicit PageWalk(std::string page) : page_(std::move(page)) {}

  // What is left: what the erasing steps would have left of the string.
  std::string_view Rest() const { return std::string_view(page_).substr(at_); }
  operator std::string_view() const { return Rest(); }
  // Passes over everything that is left.
  void Clear() { at_ = page_.size(); }
  // The whole page as fetched, the bytes passed included.
  std::string_view Whole() const { return page_; }

 private:
  friend void DeleteUpTo(PageWalk& page, long n);
  std::string page_;
  std::size_t at_ = 0;
};

// Passes over the first n bytes of what is left (nothing when n <= 0, everything
// when n is past the end).
void DeleteUpTo(PageWalk& page, long n);
// Passes over everything before the first exact occurrence of the marker (nothing when absent).
void DeleteBefore(PageWalk& page, std::string_view marker);

// The next item of a list whose items end where the next one begins: CutBetween(page,
// start, end), except that an item with no `end` after its `start` (the last of the
// list) runs to the first `listEnd` after it, or to the end of the page, and the page
// is then passed over, so the walk ends with that item.
std::string CutItem(PageWalk& page, std::string_view start, std::string_view end, std::string_view listEnd);
