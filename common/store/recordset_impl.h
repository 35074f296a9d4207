#pragma once
// The inside of a Recordset, shared by the connection that fills it.
#include <memory>
#include <string>
#include <vector>

#include "common/store/recordset.h"

class Connection;
class RowStream;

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

  // Forward-only: the running statement hands over one row at a time, and a field
  // is read from it when it is first asked for.
  bool forward = false;
  std::unique_ptr<RowStream> stream;      // ended when the rows run out or the recordset goes
  bool streamEnd = false;
  int walked = 0;                         // rows passed with Next()
  mutable std::vector<Value> current;
  mutable std::vector<char> loaded;

  ~Impl();
  void Step();       // on to the next row of the stream; throws StoreError
  void EndStream();
  const Value& StreamField(int index) const;
};
