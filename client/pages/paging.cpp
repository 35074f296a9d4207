#include "client/pages/paging.h"

#include <algorithm>

#include "common/core/gbk.h"

int PageCountOf(int count, int pageSize) {
  if (pageSize < 1) return 1;
  return std::max(1, (count + pageSize - 1) / pageSize);
}

int PageRemainder(int count, int page, int pageSize) {
  if (count >= page * pageSize) return pageSize;
  return std::max(0, count - pageSize * (page - 1));
}

std::string PagingPanelLabel(int page, int pageCount) {
  return "第"_gbk + std::to_string(page) + "/" + std::to_string(pageCount) + "页"_gbk;
}

// Items collected in the same minute share a time; the id keeps the order of every
// nesting level the same, so pages neither skip nor repeat such items.
std::string PageQuery(const PagedQuery& q) {
  const std::string p = std::to_string(q.pageSize);
  if (q.page <= 1) {
    return "select top " + p + " " + q.columns + " " + q.from + "    order by dtime  desc,id desc";
  }
  const int k = PageRemainder(q.count, q.page, q.pageSize);
  if (k < 1) return q.emptyQuery;
  const std::string r = std::to_string(q.fullLastPage ? q.pageSize : k);
  return "select " + q.columns + " from (select top " + r + " " + q.columns + " from ( select top " +
         std::to_string(q.pageSize * q.page) + " " + q.columns + " " + q.from +
         "   order by dtime  desc,id desc ) order by dtime,id )  order by dtime  desc,id desc ";
}
