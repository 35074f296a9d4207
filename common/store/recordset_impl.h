#pragma once
// The inside of a Recordset, shared by the connection that fills it.
#include <string>
#include <vector>

#include "common/store/recordset.h"

class Connection;

struct Recordset::Impl {
  Connection* connection = nullptr;
  std::string baseTable;                  // UTF-8; "" when the query is not on one table
  std::vector<std::string> names;         // GBK
  std::vector<bool> isDate;
  std::vector<std::vector<Value>> rows;
  int cur = 0;                            // 0-based; rows.size() is Eof, -1 is Bof

  enum class Mode { None, Appending, Editing };
  Mode mode = Mode::None;
  std::vector<Value> original;            // the row before Edit
  std::vector<bool> changed;

  int IndexOf(std::string_view name) const;  // -1 when unknown
};
