#include "client/pages/newest_item.h"

#include <exception>

#include "client/pages/page_state.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"

std::string NewestItemQuery(const PageState& state) {
  const std::string kind = state.weibo ? "newstype='微博'"_gbk : "newstype<>'微博'"_gbk;
  switch (state.kind) {
    case PageKind::kOverview: return "select max(id) as m from newstab where " + kind;
    case PageKind::kCategory: return "select max(id) as m from clsnewstab where " + kind + " and cls=" + Q(state.name);
    case PageKind::kKeyword: return "select max(id) as m from newstab where " + kind + " and keyword=" + Q(state.name);
    case PageKind::kAllSubscriptions: return "select max(id) as m from vworder";
    case PageKind::kSubscriptionColumn: return "select max(id) as m from vworder where topname=" + Q(state.name);
    case PageKind::kSubscribedPage: return "select max(id) as m from vworder where webname=" + Q(state.name);
    default: return {};
  }
}

std::int64_t NewestItemOf(Connection& db, const PageState& state) {
  const std::string sql = NewestItemQuery(state);
  if (sql.empty()) return -1;
  try {
    auto rs = db.Open(sql);
    return rs.Eof() || rs["m"].IsNull() ? 0 : rs["m"].AsInt64();
  } catch (const std::exception&) {
    return -1;
  }
}
