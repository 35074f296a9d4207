#pragma once
// Items as the page builders draw them, read in full before anything is drawn so
// that a failing query never leaves items marked seen on a page that is not written.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Connection;

struct ItemRow {
  std::int64_t id = 0;
  std::string keyword;
  std::string title;
  std::string dtime;     // as the store renders it
  std::string nrzy;
  std::string url;
  std::string source;
  std::string newstype;
  std::string website;   // subscription items
  std::string topname;   // subscription items
  bool userdefine = false;
  bool isNew = false;    // new for the reader (zt = 0 on the file)
};

// Runs the query and reads every row; fields the query lacks stay empty. An item is
// new as the connection's reader sees it (Connection::Seen); a query of subscription
// items is one that reads `topname`. Throws StoreError.
std::vector<ItemRow> ReadItems(Connection& db, std::string_view sql);

// Month, day, hour and minute of the item time ("09-20 14:28"; a time of exactly
// midnight gives only month and day): characters 6 to 16 of its text.
std::string ItemTime(const ItemRow& item);

// The title without "<em>", "</em>" and double quotes, as the tooltips show it.
std::string CleanTitle(std::string_view title);

// The tooltip of an item link: its clean title immediately followed by its address
// (a web address only), ready for a double-quoted attribute.
std::string TooltipOf(std::string_view title, std::string_view url);

// Items of a page that has been shown are no longer new for its reader: one transaction, so that the
// file's write lock is taken once per page, not once per item. When it fails the
// items stay new and show as new again next time.
void MarkSeen(Connection& db, const std::vector<std::int64_t>& items,
              const std::vector<std::int64_t>& subscriptionItems);
