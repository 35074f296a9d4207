#pragma once
// Subscribed pages (orderpage, shown through vworderpage) and their columns (OrderTop).
#include <string>
#include <vector>

class Connection;

struct PageEntry {
  std::string name;
  std::string address;  // normalised
  std::string column;   // OrderTop.topname
  std::string cjfs;     // "快速采集" or "极速采集"
  bool enabled = true;
};

// The modes a subscribed page can be collected in.
std::vector<std::string> PageModeNames();

// Column names in display order.
std::vector<std::string> ColumnNames(Connection& conn);
// id of a column name, 0 when there is no such column.
int ColumnIdOf(Connection& conn, const std::string& column);

std::string OrderPageGridSql();
std::string OrderPageFilterSql(const std::string& column);  // "全部": every page
std::string OrderPageSearchSql(const std::string& name, const std::string& mode, const std::string& state);

// Refusal messages (empty when the statement ran).
std::string AddOrderPage(Connection& conn, const PageEntry& entry);
std::string UpdateOrderPage(Connection& conn, int id, const PageEntry& entry);
