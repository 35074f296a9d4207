/*
 * Supplies the website-source window: the collection-depth names and their mapping to the stored
 * idepth, the grid and search SQL, the add and update statements, and the group list with its
 * quick-add. Duplicates are refused on name or address before any write. An update error comes
 * back as a message rather than an exception.
 */
#include "client/list_rules/source_rules.h"

#include "client/list_rules/name_rules.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"

std::vector<std::string> DepthNames() { return {"深度采集"_gbk, "快速采集"_gbk, "极速采集"_gbk}; }

std::string DepthHint() {
  return "快速采集只采集当前页面的链接，深度采集将深入分析该网站的子站点，极速采集将忽略文章发布时间，默认为采集当天，采集完当前页面所有数据。"_gbk;
}

// The picker shows deep, fast and very fast as indexes 0, 1 and 2, while idepth stores 2, 1 and 0.
// Any other index maps to 0, and ListIndexOfDepth maps any unknown depth to index 2.
int DepthOfListIndex(int index) { return index == 0 ? 2 : index == 1 ? 1 : 0; }

int ListIndexOfDepth(int idepth) { return idepth == 2 ? 0 : idepth == 1 ? 1 : 2; }

std::string DepthName(int idepth) {
  // An idepth outside the range 0 to 2 has no name.
  return idepth == 2 ? "深度采集"_gbk : idepth == 1 ? "快速采集"_gbk : idepth == 0 ? "极速采集"_gbk : std::string();
}

std::string WebSourceGridSql(const std::string& group) {
  if (group.empty() || group == "全部"_gbk)
    return "select seltab.chk,websource.* from websource,seltab order by websource.id desc";
  return "select seltab.chk,websource.* from websource,seltab where websource.groupname=" + Q(group) +
         " order by websource.id desc";
}

std::string WebSourceSearchSql(const std::string& name, const std::string& depth, const std::string& state) {
  std::string sql = "select seltab.chk,websource.* from websource,seltab where 1=1 ";
  if (!name.empty()) sql += " and  webname like " + Q("%" + name + "%");
  // Depth names are matched to the stored idepth. Any other text, such as "全部", leaves depth
  // unfiltered.
  if (depth == "快速采集"_gbk)
    sql += " and idepth=1   ";
  else if (depth == "极速采集"_gbk)
    sql += " and idepth=0   ";
  else if (depth == "深度采集"_gbk)
    sql += " and idepth=2   ";
  if (state == "已启用"_gbk)
    sql += " and isvalid=true ";
  else if (state == "未启用"_gbk)
    sql += " and isvalid=false ";
  return sql + " order by websource.id desc";
}

std::string AddWebSource(Connection& conn, const SourceEntry& e) {
  // A row matching either the name or the address refuses the add.
  if (!conn.Open("select * from websource where webname=" + Q(e.name) + " or website=" + Q(e.address)).IsEmpty())
    return "网站:"_gbk + e.name + " 或网址:"_gbk + e.address + "已经存在,不能重复添加!"_gbk;
  conn.Execute("insert into websource(webname,website,newstype,groupname,isvalid,idepth,isfeed) values(" + Q(e.name) +
               "," + Q(e.address) + "," + Q(e.newstype) + "," + Q(e.group) + "," + (e.enabled ? "true" : "false") +
               "," + std::to_string(e.idepth) + "," + (e.isfeed ? "true" : "false") + ")");
  return {};
}

std::string UpdateWebSource(Connection& conn, int id, const SourceEntry& e) {
  // Only other rows count, so the source being edited may keep its own name and address.
  if (!conn.Open("select * from websource where id<>" + std::to_string(id) + " and ( webname=" + Q(e.name) +
                 " or website=" + Q(e.address) + ")")
           .IsEmpty())
    return "网站:"_gbk + e.name + " 或网址:"_gbk + e.address + "已经存在,不能重复!"_gbk;
  try {
    // isfeed is not among the columns set, so an update keeps the stored value.
    conn.Execute(std::string("update websource set isvalid=") + (e.enabled ? "true" : "false") +
                 ",webname=" + Q(e.name) + ",website=" + Q(e.address) + ",newstype=" + Q(e.newstype) + ",idepth=" +
                 std::to_string(e.idepth) + ",groupname=" + Q(e.group) + " where id=" + std::to_string(id));
  } catch (const StoreError& err) {
    return "修改自定义信息源网站出错:"_gbk + err.what();
  }
  return {};
}

std::vector<std::string> GroupNames(Connection& conn) {
  std::vector<std::string> names;
  for (Recordset rs = conn.Open("select * from webgroup order by id desc"); !rs.Eof(); rs.Next())
    names.push_back(rs["groupname"].AsString());
  return names;
}

std::string AddGroupFromSourceDialog(Connection& conn, const std::string& typed, bool& added) {
  added = false;
  // The name is trimmed only, so blanks, quotes and "?" inside it are kept.
  std::string name = TrimText(typed);
  // The built-in name is refused before the empty test. An empty name returns no message, with
  // added left false.
  if (name == BuiltinSourceName()) return "用户自定义组不能命名为[系统内置]!"_gbk;
  if (name.empty()) return {};
  if (!conn.Open("select * from webgroup where groupname=" + Q(name)).IsEmpty())
    return "分组名["_gbk + name + "已存在!"_gbk;
  conn.Execute("insert into webgroup(groupname) values(" + Q(name) + ")");
  added = true;
  return {};
}
