#include "client/pages/news_blocks.h"

#include <algorithm>

#include "client/pages/html_sanitiser.h"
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
  const std::string shown = CleanScrapedHtml(LeadingBytes(item.source, 6));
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
