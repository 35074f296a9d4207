/*
 * Describes three user-kept name lists as NameListKind values and runs one set of generic commands
 * over them. Each of these commands builds its SQL from the kind's table and field names. Each
 * kind is built once by its accessor and returned by reference. AddName, RenameName and DeleteName
 * return a ListOutcome for the window: a message to show, or changed=true once a statement has
 * run. Only ordered kinds use NextOrder and SwapOrder on the iord column. The group kind alone
 * carries extra rules, selected by IsGroups.
 */
#include "client/list_rules/name_list.h"

#include "client/list_rules/name_rules.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"

namespace {

// A category cannot be deleted while any keystrings row holds its clsid.
NameListKind MakeCategoryList() {
  NameListKind k;
  k.table = "clstab";
  k.idField = "clsid";
  k.nameField = "cls";
  k.ordered = true;
  k.listSql = "select * from clstab order by iord";
  k.emptyMessage = "分类栏目名不能为空!"_gbk;
  k.addDuplicate = "分类栏目名"_gbk;
  k.renameDuplicate = "分类栏目"_gbk;
  k.renameError = "修改分类栏目名出错:"_gbk;
  k.dependantsSql = "select id,keyword,clsid,isvalid,source from keystrings where clsid=";
  k.dependantsPrefix = "分类["_gbk;
  k.dependantsSuffix = "]下有关键词存在，请先清除该分类栏目下的所有关键词再来删除分类!"_gbk;
  k.addTitle = "新增分类栏目 "_gbk;
  k.addPrompt = "请输入分类栏目名:  "_gbk;
  k.renameTitle = "修改分类栏目  "_gbk;
  k.renamePrompt = "请输入新的分类栏目名:  "_gbk;
  k.caption = "管理分类栏目"_gbk;
  k.gridTitle = "分类栏目"_gbk;
  return k;
}

NameListKind MakeColumnList() {
  NameListKind k;
  k.table = "OrderTop";
  k.idField = "id";
  k.nameField = "topname";
  k.ordered = true;
  k.listSql = "select * from OrderTop order by iord";
  k.emptyMessage = "订阅栏目名不能为空!"_gbk;
  k.addDuplicate = "订阅栏目名"_gbk;
  k.renameDuplicate = "订阅栏目"_gbk;
  k.renameError = "修改订阅栏目名出错:"_gbk;
  k.dependantsSql = "select 1 from OrderPage where topid=";
  k.dependantsPrefix = "订阅栏目["_gbk;
  k.dependantsSuffix = "]下有订阅网页存在，请先清除该订阅栏目下的所有订阅网页再来删除栏目!"_gbk;
  k.addTitle = "新增订阅栏目 "_gbk;
  k.addPrompt = "请输入订阅栏目名:  "_gbk;
  k.renameTitle = "修改订阅栏目  "_gbk;
  k.renamePrompt = "请输入新的订阅栏目名:  "_gbk;
  k.caption = "订阅栏目管理"_gbk;
  k.gridTitle = "订阅栏目"_gbk;
  return k;
}

// Groups have no iord and are listed newest first. Their dependants are found by name, because
// websource rows hold the group name rather than its id.
NameListKind MakeGroupList() {
  NameListKind k;
  k.table = "webgroup";
  k.idField = "id";
  k.nameField = "groupname";
  k.ordered = false;
  k.listSql = "select * from webgroup order by id desc";
  k.emptyMessage = "分组名不能为空!"_gbk;
  k.addDuplicate = "分组名"_gbk;
  k.renameDuplicate = "分组名"_gbk;
  k.renameError = "修改分组名出错:"_gbk;
  k.dependantsSql = "select * from websource where groupname=";
  k.dependantsByName = true;
  k.dependantsPrefix = "分组名["_gbk;
  k.dependantsSuffix = "]下已有信息源网站存在，请先清除该分组下的所有网站再来删除分组!"_gbk;
  k.addTitle = "新增分组 "_gbk;
  k.addPrompt = "请输入分组名:  "_gbk;
  k.renameTitle = "修改分组名  "_gbk;
  k.renamePrompt = "请输入新的分组名:  "_gbk;
  k.caption = "管理信息源网站分组"_gbk;
  k.gridTitle = "分组名"_gbk;
  return k;
}

// Compares the already cleaned name exactly against every row of the kind's table. Both add and
// rename use it.
bool NameTaken(Connection& conn, const NameListKind& kind, const std::string& name) {
  return !conn.Open("select * from " + kind.table + " where " + kind.nameField + "=" + Q(name)).IsEmpty();
}

// The group rules (the refused built-in name, and sources moving on rename) are keyed on the table
// name, so they apply to GroupList only.
bool IsGroups(const NameListKind& kind) { return kind.table == "webgroup"; }

}  // namespace

// The kind is built on the first call, and the same object is returned on every later call.
const NameListKind& CategoryList() {
  static const NameListKind kind = MakeCategoryList();
  return kind;
}

const NameListKind& ColumnList() {
  static const NameListKind kind = MakeColumnList();
  return kind;
}

const NameListKind& GroupList() {
  static const NameListKind kind = MakeGroupList();
  return kind;
}

// Example: with iord values 2 and 5 the result is 6. An empty table (null maximum) or a store
// error gives 2. A maximum of any type other than integer or real also leaves 1 and gives 2.
int NextOrder(Connection& conn, const NameListKind& kind) {
  int max = 1;
  try {
    Value v = conn.Scalar("select max(iord) as imax from " + kind.table + "  ");
    if (!v.isNull()) {
      if (v.isInteger())
        max = static_cast<int>(std::get<std::int64_t>(v.raw()));
      else if (v.isReal())
        max = static_cast<int>(std::get<double>(v.raw()));
    }
  } catch (const StoreError&) {
    max = 1;
  }
  return max + 1;
}

ListOutcome AddName(Connection& conn, const NameListKind& kind, const std::string& typed) {
  // A group may not take the built-in sources' name; the test is on the trimmed
  // input, before the blanks inside it are removed.
  if (IsGroups(kind) && TrimText(typed) == BuiltinSourceName()) return {"用户自定义组不能命名为[系统内置]!"_gbk};
  std::string name = CleanName(typed);
  if (name.empty()) return {kind.emptyMessage};
  if (NameTaken(conn, kind, name)) return {kind.addDuplicate + "[" + name + "]已经存在,不能重复!"_gbk};
  // Ordered kinds place the new row at the end of the display order. NextOrder runs before the
  // insert, so the maximum it reads does not include the new row.
  if (kind.ordered)
    conn.Execute("insert into " + kind.table + "(" + kind.nameField + ",iord) values(" + Q(name) + "," +
                 std::to_string(NextOrder(conn, kind)) + ")");
  else
    conn.Execute("insert into " + kind.table + "(" + kind.nameField + ") values(" + Q(name) + ")");
  return {{}, true};
}

ListOutcome RenameName(Connection& conn, const NameListKind& kind, int id, const std::string& oldName,
                       const std::string& typed) {
  std::string name = CleanName(typed);
  if (name.empty()) return {kind.emptyMessage};
  // A name that cleans to the old one returns no message and changed=false, and nothing is
  // written.
  if (name == oldName) return {};
  if (NameTaken(conn, kind, name)) return {kind.renameDuplicate + "[" + name + "]已经存在，不能重复!"_gbk};
  try {
    conn.Execute("update " + kind.table + " set " + kind.nameField + "=" + Q(name) + " where " + kind.idField + "=" +
                 std::to_string(id));
    // Sources name their group; they move with it. Keywords' source lists stay as they are.
    if (IsGroups(kind)) conn.Execute("update websource set groupname=" + Q(name) + " where groupname=" + Q(oldName));
  } catch (const StoreError& e) {
    return {kind.renameError + e.what()};
  }
  return {{}, true};
}

ListOutcome DeleteName(Connection& conn, const NameListKind& kind, int id, const std::string& name) {
  // Example: deleting category clsid 4 probes keystrings with "clsid=4", while deleting a group
  // probes websource with the group's quoted name.
  std::string probe = kind.dependantsSql + (kind.dependantsByName ? Q(name) : std::to_string(id));
  if (!conn.Open(probe).IsEmpty()) return {kind.dependantsPrefix + name + kind.dependantsSuffix};
  conn.Execute("delete from " + kind.table + " where " + kind.idField + "=" + std::to_string(id));
  return {{}, true};
}

void SwapOrder(Connection& conn, const NameListKind& kind, int idA, int idB) {
  auto orderOf = [&](int id) {
    return conn.Open("select iord from " + kind.table + " where " + kind.idField + "=" + std::to_string(id))["iord"]
        .AsInt();
  };
  // Both orders are read before either is written, so the second update does not see the first
  // one's value. Example: with a=3 and b=7, idA ends at 7 and idB at 3.
  int a = orderOf(idA);
  int b = orderOf(idB);
  conn.Execute("update " + kind.table + " set iord=" + std::to_string(b) + " where " + kind.idField + "=" +
               std::to_string(idA));
  conn.Execute("update " + kind.table + " set iord=" + std::to_string(a) + " where " + kind.idField + "=" +
               std::to_string(idB));
}
