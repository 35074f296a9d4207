#pragma once
// The pieces every generated page is made of: the head, the banner row, the title
// strip, the count line, the pagination line, the tail, and saving the page.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/pages/page_state.h"

class Connection;

// A page under construction: lines of GBK text, and the items it draws that were new.
class PageText {
 public:
  PageText& operator<<(std::string_view line) {
    text_.append(line);
    text_.push_back('\n');
    return *this;
  }
  // Appends without ending the line.
  void Append(std::string_view piece) { text_.append(piece); }
  const std::string& Text() const { return text_; }

  // An item drawn while new (zt = 0); it counts as seen once the page is saved.
  void DrewNewItem(std::int64_t id) { newItems_.push_back(id); }
  // The same for an item of a subscribed page.
  void DrewNewSubscriptionItem(std::int64_t id) { newSubscriptionItems_.push_back(id); }
  const std::vector<std::int64_t>& NewItems() const { return newItems_; }
  const std::vector<std::int64_t>& NewSubscriptionItems() const { return newSubscriptionItems_; }

 private:
  std::string text_;
  std::vector<std::int64_t> newItems_;
  std::vector<std::int64_t> newSubscriptionItems_;
};

enum class HeadStyle { kNews, kWeibo, kWeiboTwice /* category and keyword pages repeat the keywords line */ };

void WritePortalHead(PageText& page, const PageSettings& settings, HeadStyle style);
// Head of the forum-style ("right.css") and subscription ("right2.css") lists.
void WriteListHead(PageText& page, const PageSettings& settings, bool subscription);
// The ticker row (stock or product news, by the second of the current time), or nothing.
void WriteBanner(PageText& page, const PageSettings& settings);
void WriteTitleStrip(PageText& page);
// "<caption><em>count</em> 条" placed right of the title strip.
void WriteCountLine(PageText& page, const PageSettings& settings, std::string_view caption, int count,
                    int width);
// "第p/n页" with the four paging links, or the plain closing of an unpaged page.
void WritePaginationLine(PageText& page, int pageNumber, int pageCount);
void WriteUnpagedLine(PageText& page);
void WritePortalTail(PageText& page);
void WriteWeiboTail(PageText& page);
// The rule between two blocks; `imageFolderPrefix` writes the picture as "image/layout_line3.gif".
void WriteSeparator(PageText& page, bool imageFolderPrefix);
// The "more" picture linking to "CLASS:" or "KEYWORD:" and the name.
std::string MoreLink(std::string_view pseudoScheme, std::string_view name);

// The number of the count query, 0 when it fails.
int CountOrZero(Connection& db, std::string_view sql);
// The number of a count query; throws StoreError when it fails.
int CountOf(Connection& db, std::string_view sql);

// Writes the page into the image folder (an existing file replaced) and fills the
// result's file, address and html; then marks the items it drew as new seen, all in
// one transaction (a page that is not written marks nothing). Returns false (with
// result.error) when the page cannot be written.
bool SavePage(Connection& db, const std::string& fileName, const PageText& page, PageResult& result);
// Full path of a file in the image folder.
std::string ImageFolderFile(const std::string& fileName);
