// Import of the lists from workbooks: the rules per list.
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/spreadsheet/enabled_state.h"
#include "client/spreadsheet/list_definitions.h"
#include "client/spreadsheet/list_transfer.h"
#include "client/spreadsheet/workbook_reader.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/store_place.h"
#include "common/store/write_transaction.h"

namespace {

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}


bool Exists(Connection& db, const std::string& sql) { return !db.Open(sql).Eof(); }

std::string Int(std::int64_t v) { return std::to_string(v); }

// One row of the sheet, its cells trimmed, in the order of the import columns.
using Row = std::vector<std::string>;

class Importer {
 public:
  Importer(Connection& db, ImportOutcome& outcome) : db_(db), out_(outcome) {}

  void Keyword(const Row& r) {
    const std::string& cls = r[0];
    const std::string& keyword = r[1];
    if (cls.empty()) return;
    const auto on = State(keyword, r[3]);
    if (!on) return;
    if (!classOrder_) {
      const Value top = db_.Scalar("select max(iord) as ik from clstab");
      classOrder_ = top.isNull() ? 1 : Field(&top, false).AsInt64();
    }
    auto found = db_.Open("select clsid,cls,iord from clstab where cls=" + Q(cls));
    std::int64_t clsid;
    if (found.Eof()) {
      ++newClasses_;
      db_.Execute("insert into clstab(cls,iord) values(" + Q(cls) + "," + Int(*classOrder_ + newClasses_) + ")");
      clsid = db_.LastInsertId();
    } else {
      clsid = found["clsid"].AsInt64();
    }
    if (Exists(db_, "select id,keyword,clsid,isvalid,source from keystrings where keyword=" + Q(keyword))) {
      out_.skipped.push_back(keyword);
      return;
    }
    db_.Execute("insert into keystrings(clsid,keyword,source,isvalid) values(" + Int(clsid) + "," + Q(keyword) +
                "," + Q(r[2]) + "," + *on + ")");
    ++out_.added;
  }

  void Link(const Row& r) {
    const std::string& name = r[0];
    const std::string& site = r[1];
    if (name.empty()) return;
    if (Exists(db_, "select * from weblink where website=" + Q(site))) {
      out_.skipped.push_back(name);
      return;
    }
    db_.Execute("insert into weblink(webname,website) values(" + Q(name) + "," + Q(site) + ")");
    ++out_.added;
  }

  void Source(const Row& r) {
    const std::string& name = r[0];
    const std::string& site = r[1];
    const std::string& group = r[4];
    if (name.empty()) return;
    // The group is found and created by the same trimmed name the source is
    // stored with, so that the source always belongs to an existing group.
    if (!group.empty() && !Exists(db_, "select * from webgroup where groupname=" + Q(group)))
      db_.Execute("insert into webgroup(groupname) values(" + Q(group) + ")");
    if (Exists(db_, "select * from websource where website=" + Q(site))) {
      out_.skipped.push_back(name);
      return;
    }
    const auto on = State(name, r[5]);
    if (!on) return;
    const std::string& mode = r[3];
    const int depth = mode == "极速采集"_gbk ? 0 : mode == "深度采集"_gbk ? 2 : 1;
    db_.Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values(" + Q(name) +
                "," + Q(site) + "," + Q(r[2]) + "," + Int(depth) + "," + Q(group) + "," + *on + ")");
    ++out_.added;
  }

  void Subscription(const Row& r) {
    const std::string& name = r[0];
    const std::string& site = r[1];
    const std::string& column = r[2];
    if (name.empty()) return;
    // A row whose column cell is empty keeps the column of the row before.
    if (!column.empty()) {
      const Value top = db_.Scalar("select max(iord) as mm from ordertop ");
      const std::int64_t most = top.isNull() ? 1 : Field(&top, false).AsInt64();
      if (!Exists(db_, "select * from ordertop where topname=" + Q(column)))
        db_.Execute("insert into ordertop(topname,iord) values(" + Q(column) + "," + Int(most < 1 ? 2 : most + 1) + ")");
      auto id = db_.Open("select id from ordertop where topname=" + Q(column));
      columnId_ = id.Eof() ? 0 : id["id"].AsInt64();
    }
    if (Exists(db_, "select * from orderpage where website=" + Q(site))) {
      out_.skipped.push_back(name);
      return;
    }
    const auto on = State(name, r[4]);
    if (!on) return;
    db_.Execute("insert into orderpage(webname,website,cjfs,topid,isvalid) values(" + Q(name) + "," + Q(site) + "," +
                Q(r[3]) + "," + Int(columnId_) + "," + *on + ")");
    ++out_.added;
  }

  void Filter(const Row& r) {
    const std::string& word = r[0];
    if (Exists(db_, "select id,filter,isvalid from filterstring where filter=" + Q(word))) {
      out_.skipped.push_back(word);
      return;
    }
    const auto on = State(word, r[1]);
    if (!on) return;
    db_.Execute("insert into filterstring(filter,isvalid) values(" + Q(word) + "," + *on + ")");
    ++out_.added;
  }

  // A search source is known by its name or its address template; the encoding is
  // "GBK" only when the cell says so, the kind "新闻" when the cell is empty.
  void SearchSource(const Row& r) {
    const std::string& name = r[0];
    const std::string& url = r[1];
    if (name.empty() || url.find("{keyword}") == std::string::npos) return;
    if (Exists(db_, "select id from searchsource where webname=" + Q(name) + " or searchurl=" + Q(url))) {
      out_.skipped.push_back(name);
      return;
    }
    const auto on = State(name, r[4]);
    if (!on) return;
    const std::string code = r[2] == "GBK" || r[2] == "gbk" ? "GBK" : "UTF-8";
    const std::string kind = r[3].empty() ? "新闻"_gbk : r[3];
    db_.Execute("insert into searchsource(webname,searchurl,kwcode,newstype,isvalid) values(" + Q(name) + "," +
                Q(url) + "," + Q(code) + "," + Q(kind) + "," + *on + ")");
    ++out_.added;
  }

  void Favourite(const Row& r) {
    const std::string& folder = r[0];
    const std::string& title = r[1];
    const std::string& url = r[2];
    if (folder.empty()) return;
    auto found = db_.Open("select * from favorcls where clsname=" + Q(folder));
    std::int64_t clsid;
    if (found.Eof()) {
      db_.Execute("insert into favorcls(clsname) values(" + Q(folder) + ")");
      clsid = db_.LastInsertId();
    } else {
      clsid = found["id"].AsInt64();
    }
    if (Exists(db_, "select * from favorpage where pageurl=" + Q(url))) {
      out_.skipped.push_back(title);
      return;
    }
    db_.Execute("insert into favorpage(clsid,pagetitle,pageurl) values(" + Int(clsid) + "," + Q(title) + "," +
                Q(url) + ")");
    ++out_.added;
  }

 private:
  // "true" or "false" for the row's state cell; nothing for a word not known,
  // and the row is reported instead of stored.
  std::optional<std::string> State(const std::string& name, const std::string& cell) {
    const std::optional<bool> on = ReadEnabledState(cell);
    if (!on) {
      out_.unknownState.push_back(name + "(" + cell + ")");
      return std::nullopt;
    }
    return *on ? "true" : "false";
  }

  Connection& db_;
  ImportOutcome& out_;
  std::optional<std::int64_t> classOrder_;
  int newClasses_ = 0;
  std::int64_t columnId_ = 0;
};

// At most 20 names, then "等 N 个": a message box stays on the screen whatever
// the number of rows.
std::string Joined(const std::vector<std::string>& names) {
  constexpr std::size_t kShown = 20;
  std::string s;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) s += (i ? "," : "") + names[i];
  if (names.size() > kShown) s += " 等 "_gbk + std::to_string(names.size()) + " 个"_gbk;
  return s;
}

}  // namespace

ImportOutcome ImportListFromFile(Connection& db, ListKind kind, const std::string& path) {
  ImportOutcome outcome;
  const ListDefinition& def = DefinitionOf(kind);
  TextTable sheet;
  try {
    sheet = ReadWorksheetColumns(path, "Sheet1", def.importColumns);
  } catch (const std::exception& e) {
    outcome.error = e.what();
    return outcome;
  }
  outcome.opened = true;
  Importer importer(db, outcome);
  const std::function<void(const Row&)> rule = [&]() -> std::function<void(const Row&)> {
    switch (kind) {
      case ListKind::Keywords: return [&](const Row& r) { importer.Keyword(r); };
      case ListKind::Links: return [&](const Row& r) { importer.Link(r); };
      case ListKind::Sources: return [&](const Row& r) { importer.Source(r); };
      case ListKind::Subscriptions: return [&](const Row& r) { importer.Subscription(r); };
      case ListKind::Filters: return [&](const Row& r) { importer.Filter(r); };
      case ListKind::SearchSources: return [&](const Row& r) { importer.SearchSource(r); };
      case ListKind::Favourites: break;
    }
    return [&](const Row& r) { importer.Favourite(r); };
  }();
  try {
    // One transaction: a client killed midway has stored no row of the file.
    WriteTransaction whole(db);
    // A server's transaction takes no statement after a failed one: each row is a
    // savepoint there, so that the failing row alone goes and the rows before it
    // commit (the file drops only the failing statement by itself).
    const bool savepoints = db.Place().FailedStatementSpoilsTransaction();
    try {
      for (Row& row : sheet.rows) {
        for (auto& cell : row) cell = RepairGbk(Trim(cell));
        if (savepoints) db.Execute("savepoint import_row");
        rule(row);
        if (savepoints) db.Execute("release savepoint import_row");
      }
    } catch (const std::exception& e) {
      outcome.error = e.what();   // rows stored so far stay stored
      if (savepoints) db.Execute("rollback to savepoint import_row");
    }
    whole.Commit();
  } catch (const std::exception& e) {
    if (outcome.error.empty()) outcome.error = e.what();
  }
  return outcome;
}

std::string ImportMessage(ListKind kind, const ImportOutcome& outcome) {
  const ListDefinition& def = DefinitionOf(kind);
  if (!outcome.opened) return def.unreadable + outcome.error;
  if (!outcome.error.empty()) return def.importFailed + outcome.error;
  std::string message = outcome.skipped.empty() ? def.importDoneNone : def.importDoneSkipped + Joined(outcome.skipped);
  if (!outcome.unknownState.empty())
    message += "\n以下行的启用状态无法识别，没有导入:"_gbk + Joined(outcome.unknownState);
  return message;
}
