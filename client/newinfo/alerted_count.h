#pragma once
// How many new items the pop-up list has already put before the user, kept in
// news.ini (section "newinfo", key "alerted") so that the first alert of the next
// start does not bring the list back for the same items: it returns only when more
// items are new than the user was last shown. Reading items lowers the number.
#include <string>

class AlertedCount {
 public:
  // Reads what the last run left in the program folder `folder` (none: -1).
  explicit AlertedCount(std::string folder);
  int Value() const { return value_; }
  // The list was put before the user (shown by an alert or on demand, or closed by
  // them) while `count` items were new.
  void Shown(int count);
  // The count of a tick: fewer new items lower the number.
  void Seen(int count);

 private:
  void Keep(int value);
  std::string folder_;
  int value_ = -1;
};
