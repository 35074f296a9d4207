/*
 * Supplies the SQL and the add and update statements of the subscribed-page window. Pages are
 * listed through the vworderpage view and stored in orderpage. ColumnIdOf turns the chosen column
 * name into its OrderTop id before each write.
 */
#include "client/list_rules/order_rules.h"

#include "common/core/gbk.h"
#include "common/store/connection.h"

std::vector<std::string> PageModeNames() { return {"快速采集"_gbk, "极速采集"_gbk}; }

std::vector<std::string> ColumnNames(Connection& conn) {
  std::vector<std::string> names;
  for (Recordset rs = conn.Open("select topname from orderTop order by iord"); !rs.Eof(); rs.Next())
    names.push_back(rs["topname"].AsString());
  return names;
}

int ColumnIdOf(Connection& conn, const std::string& column) {
  Recordset rs = conn.Open("select id from ordertop where topname=" + Q(column));
  // An unknown column name gives 0, and the page is then stored with topid 0.
  return rs.IsEmpty() ? 0 : rs["id"].AsInt();
}

std::string OrderPageGridSql() { return "select * from vworderpage order by topname "; }

std::string OrderPageFilterSql(const std::string& column) {
  std::string sql = "select * from vworderpage where 1=1";
  // An empty column or "全部" adds no condition, so every page is listed.
  if (!column.empty() && column != "全部"_gbk) sql += " and topname=" + Q(column);
  return sql + " order by topname";
}

std::string OrderPageSearchSql(const std::string& name, const std::string& mode, const std::string& state) {
  std::string sql = "select * from vworderpage where 1=1";
  if (!name.empty()) sql += " and webname like " + Q("%" + name + "%");
  // An empty mode or "全部" leaves cjfs unfiltered. Any state other than the two named ones leaves
  // isvalid unfiltered.
  if (!mode.empty() && mode != "全部"_gbk) sql += " and cjfs=" + Q(mode);
  if (state == "已启用"_gbk)
    sql += " and isvalid=true";
  else if (state == "未启用"_gbk)
    sql += " and isvalid=false";
  return sql + " order by topname";
}

std::string AddOrderPage(Connection& conn, const PageEntry& e) {
  // Only the address is checked for duplicates, so two pages may share a name.
  if (!conn.Open("select * from orderpage where   website=" + Q(e.address)).IsEmpty())
    return "订阅网页:"_gbk + e.address + "已经存在,不能重复添加!"_gbk;
  conn.Execute("insert into orderpage(webname,website,topid,isvalid,cjfs) values(" + Q(e.name) + "," + Q(e.address) +
               "," + std::to_string(ColumnIdOf(conn, e.column)) + "," + (e.enabled ? "true" : "false") + "," +
               Q(e.cjfs) + ")");
  return {};
}

std::string UpdateOrderPage(Connection& conn, int id, const PageEntry& e) {
  // The row being updated is excluded, so a page may keep its own address.
  if (!conn.Open("select * from orderpage where   website=" + Q(e.address) + " and id<>" + std::to_string(id))
           .IsEmpty())
    return "订阅网页:"_gbk + e.address + "已经存在,不能重复!"_gbk;
  try {
    conn.Execute("update orderpage set webname=" + Q(e.name) + (e.enabled ? ",isvalid=true" : ",isvalid=false") +
                 ",website=" + Q(e.address) + ",topid=" + std::to_string(ColumnIdOf(conn, e.column)) +
                 ",cjfs=" + Q(e.cjfs) + " where id=" + std::to_string(id));
  } catch (const StoreError& err) {
    return "修改订阅网页出错:"_gbk + err.what();
  }
  return {};
}
