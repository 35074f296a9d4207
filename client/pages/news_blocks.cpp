#include "client/pages/news_blocks.h"

#include <algorithm>

#include "client/pages/html_sanitiser.h"
#include "client/pages/page_frame.h"
#include "client/pages/title_fit.h"
#include "common/core/gbk.h"
#include "common/text/byte_text.h"

std::string LeadingBytes(const std::string& text, std::size_t limit) { return bytetext::CutWhole(text, limit); }

namespace {
std::string Heading(const NewsBlock& block, const std::string& suffix) {
  std::string h = "<H3>" + EscapeHtml(block.name) + suffix + "</H3>";
  if (!block.moreScheme.empty()) h += " <a href=\"" + MoreLink(block.moreScheme, block.name);
  return h;
}

// The opening of an item line and its link text up to the fitted title.
std::string ItemOpening(const ItemRow& item, const std::string& seenStart, bool keywordPage) {
  const std::string tip = TooltipOf(item.title, item.url);
  std::string line = item.isNew ? "<LI><img border=0 src=new2.gif><A href=\"" : seenStart;
  line += SafeHref(item.url) + "\" ";
  if (keywordPage) line += "title=\"" + tip + "\" ";
  line += '\n';
  line += keywordPage ? "target=_blank>" : "title=\"" + tip + "\"  target=_blank>";
  return line;
}

void DrawNewsItem(PageText& page, const ItemRow& item, bool keywordPage) {
  const std::string lead = LeadingBytes(item.source, 6);
  // A cut source name ends in "…".
  const std::string shown = CleanScrapedHtml(lead) + (lead.size() < item.source.size() ? "\xA1\xAD" : "");
  std::string line = ItemOpening(item, "<LI><A href=\"", keywordPage);
  line += FitTitle(CleanScrapedHtml(item.title), DisplayWidth(shown));
  if (item.userdefine) {
    line += "&nbsp;&nbsp;<font color=blue>" + shown + "</font>&nbsp;&nbsp;";
  } else {
    line += "&nbsp;&nbsp; " + shown + "&nbsp;&nbsp;";
  }
  page << line + ItemTime(item) + "</A></LI> ";
}

void DrawWebItem(PageText& page, const ItemRow& item, bool keywordPage) {
  const std::string source = CleanScrapedHtml(item.source);
  std::string line = ItemOpening(item, " <LI><A href=\"", keywordPage);
  line += FitTitle(CleanScrapedHtml(item.title), DisplayWidth(source));
  if (item.userdefine) {
    line += "&nbsp;&nbsp;<font color=blue>" + source + "</A></font>&nbsp;<a href=\"#\">";
  } else {
    line += "&nbsp;&nbsp;" + source + "</A>&nbsp;<a href=\"#\">";
  }
  page << line + ItemTime(item) + "</a></LI>";
}
}  // namespace

void DrawNewsBlock(PageText& page, const NewsBlock& block, bool keywordPage) {
  page << "<DIV class=webpage_content> " << "<DIV class=\"layout_col3 col3_lls\"> " << "<DIV class=col_left> "
       << "<DIV class=col_main>  " << "<DIV class=ProductsTit>  " << Heading(block, "--新闻"_gbk) << "</DIV> "
       << "<DIV class=blank10></DIV>" << "<DIV class=\"list fontgray font12\"> " << "<UL> ";
  for (const ItemRow& item : block.news) {
    DrawNewsItem(page, item, keywordPage);
    if (item.isNew) page.DrewNewItem(item.id);
  }
  page << " </UL></DIV></DIV></DIV> ";
  page << "<DIV class=col_middle>" << "<DIV class=col_main>" << "<DIV class=ProductsTit>"
       << Heading(block, "--网页"_gbk) << "</DIV> " << "<DIV class=blank10></DIV>"
       << "<DIV class=\"list fontgray font12\"> " << "<UL> ";
  for (const ItemRow& item : block.web) {
    DrawWebItem(page, item, keywordPage);
    if (item.isNew) page.DrewNewItem(item.id);
  }
  page << "</UL></DIV></DIV></DIV></DIV></DIV> ";
  WriteSeparator(page, !keywordPage);
}

std::vector<std::string> NewestFirst(std::vector<NewsBlock>& blocks) {
  auto newest = [](const NewsBlock& b) {
    std::string t;
    for (const auto* column : {&b.news, &b.web})
      for (const ItemRow& item : *column) t = std::max(t, item.dtime);
    return t;
  };
  std::vector<std::string> empty;
  std::vector<std::pair<std::string, NewsBlock>> filled;
  for (NewsBlock& b : blocks) {
    if (b.news.empty() && b.web.empty())
      empty.push_back(b.name);
    else
      filled.emplace_back(newest(b), std::move(b));
  }
  std::stable_sort(filled.begin(), filled.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  blocks.clear();
  for (auto& f : filled) blocks.push_back(std::move(f.second));
  return empty;
}

void DrawEmptyBlocksLine(PageText& page, const std::vector<std::string>& names, const std::string& moreScheme) {
  if (names.empty()) return;
  std::string line = "<DIV class=empty_blocks>"_gbk + std::to_string(names.size()) + " 个关键词暂无信息："_gbk;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) line += "、"_gbk;
    line += "<a href=\"" + moreScheme + EscapeHtml(names[i]) + "\" target=_blank>" + EscapeHtml(names[i]) + "</a>";
  }
  page << line + "</DIV>";
}
