#pragma once
// The two-column blocks of the news pages: news items on the left, the other
// enabled kinds ("web") on the right.
#include <string>
#include <vector>

#include "client/pages/item_rows.h"
#include "client/pages/page_frame.h"

struct NewsBlock {
  std::string name;
  std::string moreScheme;  // "CLASS:", "KEYWORD:" or empty for no more-link
  std::vector<ItemRow> news;
  std::vector<ItemRow> web;
};

// Draws the block and marks its new items seen. The keyword page writes its item
// tooltips in the opening line and its separator picture without the folder.
void DrawNewsBlock(PageText& page, const NewsBlock& block, bool keywordPage);

// At most `limit` bytes of the text without cutting a double-byte character.
std::string LeadingBytes(const std::string& text, std::size_t limit);
