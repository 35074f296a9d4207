/*
 * Shared steps of the news and microblog page builders, called in order: EnterPage starts a result
 * from the stored state, WritePortalTop writes the common frame top, and SetPageCount, on paged
 * pages only, stores the page count and builds the label.
 */
#include "client/pages/portal_page.h"

#include "client/pages/paging.h"

const char* const kItemColumns = "keyword,userdefine,title,bt,id,dtime,nrzy,url,source,nr,zt,clsid,newstype";

PageResult EnterPage(PageState& state, int kind, const std::string& name) {
  state.kind = kind;
  state.name = name;
  PageResult result;
  result.showSearchSwitch = true;
  result.pageCount = state.pageCount;
  return result;
}

void WritePortalTop(PageText& page, const PageSettings& settings, HeadStyle style, std::string_view caption,
                    int count, int width) {
  WritePortalHead(page, settings, style);
  WriteBanner(page, settings);
  WriteTitleStrip(page);
  WriteCountLine(page, settings, caption, count, width);
  page << "</DIV></DIV> <br>";
  page << "<DIV class=clear></DIV>";
}

void SetPageCount(PageState& state, PageResult& result, int pageCount) {
  state.pageCount = pageCount;
  result.pageCount = pageCount;
  result.setLabel = true;
  // The label takes the page number from the state, so state.page must already hold the page being
  // built.
  result.label = PagingPanelLabel(state.page, pageCount);
}
