#pragma once
// The result of a query, held in memory, with a current row: open, walk with
// Next() until Eof(), read fields by name. A recordset of a single-table query
// can also append a row or edit the current one and Post() it, by primary key.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/datetime.h"
#include "common/store/value.h"

class Connection;

class Field {
 public:
  Field(const Value* value, bool isDate) : value_(value), isDate_(isDate) {}
  bool IsNull() const;
  // Text as the programs' formatter renders it: dates "yyyy-mm-dd hh:mm:ss",
  // the time left out at exactly midnight; numbers in decimal; NULL as "".
  std::string AsString() const;
  int AsInt() const;            // NULL and non-numbers give 0
  std::int64_t AsInt64() const;
  double AsDouble() const;
  bool AsBool() const;          // non-zero number, or "true"/"-1" text
  DateTime AsDateTime() const;  // parses date text; NULL gives day 0
  const Value& AsValue() const { return *value_; }

 private:
  const Value* value_;
  bool isDate_;
};

class Recordset {
 public:
  Recordset();
  ~Recordset();
  Recordset(Recordset&&) noexcept;
  Recordset& operator=(Recordset&&) noexcept;

  // Navigation.
  bool Eof() const;
  bool Bof() const;
  bool IsEmpty() const;
  void First();
  void Last();
  void Next();
  void Prior();
  int RecordCount() const;
  int RecNo() const;             // 1-based current row, 0 when empty
  void MoveTo(int recNo);        // 1-based

  // Columns.
  int FieldCount() const;
  std::string FieldName(int index) const;   // as the query named it (GBK)
  bool HasField(std::string_view name) const;
  // Index of a field by name (ASCII case ignored), -1 when the query has none, for
  // walks that read the same field of many rows.
  int FieldIndex(std::string_view name) const;
  // Field of the current row by name (ASCII case ignored) or index.
  // Throws StoreError for an unknown name or when there is no current row.
  Field operator[](std::string_view name) const;
  Field FieldAt(int index) const;

  // Changes through the recordset (single-table queries only).
  void Append();                             // new empty row becomes current
  void Edit();                               // edit the current row
  void Set(std::string_view name, Value v);  // assign a field of the appended/edited row
  void Post();                               // INSERT or UPDATE by primary key; throws StoreError
  void Cancel();
  void Delete();                             // delete the current row by primary key

  struct Impl;
  explicit Recordset(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};
