#pragma once
// The paging rule shared by every paged page: how many pages a count makes, and the
// query that takes one page of a column out of the newest items.
#include <string>

// ceil(count / pageSize), at least 1.
int PageCountOf(int count, int pageSize);

// Size of page `page` of a column of `count` items: the page size while the column
// fills it, the remainder on its last page, 0 beyond it.
int PageRemainder(int count, int page, int pageSize);

// "第p/n页", the paging panel's label (GBK).
std::string PagingPanelLabel(int page, int pageCount);

// One page of a column. `columns` is the select list, `from` the text from " from "
// on without its order clause, and `emptyQuery` what stands for a page beyond the column.
// Page 1: the newest `pageSize`. Later pages: the `lastPageSize` oldest of the newest
// page x pageSize, shown newest first; with `fullLastPage` a full page (which repeats
// items of the page before on the last page), otherwise the remainder.
struct PagedQuery {
  std::string columns;
  std::string from;
  std::string emptyQuery;
  int count = 0;
  int page = 1;
  int pageSize = 200;
  bool fullLastPage = false;
};
std::string PageQuery(const PagedQuery& q);
