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

// The blocks with items first, the one with the newest item at the top (ties keep
// their order); the blocks without any item are taken out and their names
// returned, in their order, for DrawEmptyBlocksLine.
std::vector<std::string> NewestFirst(std::vector<NewsBlock>& blocks);

// One line naming the blocks that have nothing to show, each name a link with
// `moreScheme` ("KEYWORD:"), instead of an empty block for each.
void DrawEmptyBlocksLine(PageText& page, const std::vector<std::string>& names, const std::string& moreScheme);
