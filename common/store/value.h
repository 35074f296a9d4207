#pragma once
// One field value as read from or written to the store. Text is GBK.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "common/core/datetime.h"

class Value {
 public:
  using Raw = std::variant<std::monostate, std::int64_t, double, std::string>;

  Value() = default;                               // NULL
  Value(std::int64_t v) : v_(v) {}
  Value(int v) : v_(static_cast<std::int64_t>(v)) {}
  Value(bool v) : v_(static_cast<std::int64_t>(v ? 1 : 0)) {}
  Value(double v) : v_(v) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(DateTime t);                               // stored as "yyyy-mm-dd hh:mm:ss"

  // Text as the database file holds it (UTF-8). It becomes GBK the first time it
  // is read, so the long texts of a query that nobody reads are never converted.
  static Value FromFileText(std::string utf8);
  // The value becomes the GBK form of the file's text at once, in the storage this
  // value's text had (a walk that reads one field of thousands of rows).
  void AssignFileText(std::string_view utf8);

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool isText() const { return std::holds_alternative<std::string>(v_); }
  bool isInteger() const { return std::holds_alternative<std::int64_t>(v_); }
  bool isReal() const { return std::holds_alternative<double>(v_); }
  const Raw& raw() const {
    if (fileText_) ConvertFileText();
    return v_;
  }
  // The UTF-8 text of a value read from the file and not converted yet, else nullptr.
  const std::string* PendingFileText() const { return fileText_ ? &std::get<std::string>(v_) : nullptr; }

 private:
  void ConvertFileText() const;

  mutable Raw v_;
  mutable bool fileText_ = false;
};
