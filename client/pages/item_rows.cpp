#include "client/pages/item_rows.h"

#include "client/pages/html_sanitiser.h"
#include "common/store/connection.h"
#include "common/store/seen_state.h"
#include "common/store/write_transaction.h"

namespace {
std::string Text(const Recordset& rs, std::string_view name) {
  return rs.HasField(name) ? rs[name].AsString() : std::string();
}

void RemoveAll(std::string& text, std::string_view what) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
    text.erase(at, what.size());
  }
}
}  // namespace

std::vector<ItemRow> ReadItems(Connection& db, std::string_view sql) {
  Recordset rs = db.Open(sql);
  std::vector<ItemRow> rows;
  rows.reserve(static_cast<std::size_t>(rs.RecordCount()));
  const bool hasUserdefine = rs.HasField("userdefine");
  for (; !rs.Eof(); rs.Next()) {
    ItemRow row;
    row.id = rs["id"].AsInt64();
    row.keyword = Text(rs, "keyword");
    row.title = Text(rs, "title");
    row.dtime = Text(rs, "dtime");
    row.nrzy = Text(rs, "nrzy");
    row.url = Text(rs, "url");
    row.source = Text(rs, "source");
    row.newstype = Text(rs, "newstype");
    row.website = Text(rs, "website");
    row.topname = Text(rs, "topname");
    row.userdefine = hasUserdefine && rs["userdefine"].AsBool();
    row.isNew = rs["zt"].AsInt() == 0;
    rows.push_back(std::move(row));
  }
  // Whether an item is new is the reader's own (a server's analysts each have theirs).
  if (!rows.empty()) {
    std::vector<std::int64_t> ids;
    std::vector<bool> stored;
    for (const ItemRow& row : rows) {
      ids.push_back(row.id);
      stored.push_back(row.isNew);
    }
    const ItemTable table = rs.HasField("topname") ? ItemTable::Subscription : ItemTable::News;
    const std::vector<bool> isNew = db.Seen().NewAmong(table, ids, std::move(stored));
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].isNew = isNew[i];
  }
  return rows;
}

std::string ItemTime(const ItemRow& item) {
  if (item.dtime.size() <= 5) return std::string();
  return item.dtime.substr(5, 11);
}

std::string CleanTitle(std::string_view title) {
  std::string clean(title);
  RemoveAll(clean, "<em>");
  RemoveAll(clean, "</em>");
  RemoveAll(clean, "\"");
  return clean;
}

std::string TooltipOf(std::string_view title, std::string_view url) {
  const std::string shownUrl = SafeHref(url) == "#" ? std::string() : std::string(url);
  return EscapeHtml(CleanTitle(CleanScrapedHtml(title)) + shownUrl);
}

void MarkSeen(Connection& db, const std::vector<std::int64_t>& items,
              const std::vector<std::int64_t>& subscriptionItems) {
  if (items.empty() && subscriptionItems.empty()) return;
  try {
    WriteTransaction marks(db);
    db.Seen().MarkSeen(ItemTable::News, items);
    db.Seen().MarkSeen(ItemTable::Subscription, subscriptionItems);
    marks.Commit();
  } catch (const StoreError&) {
    // Still new: they show as new again next time.
  }
}
