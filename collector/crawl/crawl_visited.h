#pragma once
// The addresses a crawl has requested or examined for one source or page, as the
// lines keep them: each appended as "," + address, and an address counts as visited
// when it occurs anywhere in that list, ASCII case ignored (so a site's root counts
// as visited once any page below it was requested).
#include <string>
#include <string_view>

class VisitedList {
 public:
  bool Contains(std::string_view url) const;
  void Add(std::string_view url);
  void Clear() { folded_.clear(); }
  // The list as kept (ASCII letters folded to lower case).
  const std::string& Text() const { return folded_; }

 private:
  std::string folded_;
};
