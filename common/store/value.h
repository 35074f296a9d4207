#pragma once
// One field value as read from or written to the store. Text is GBK.
#include <cstdint>
#include <string>
#include <variant>

#include "common/core/datetime.h"

class Value {
 public:
  Value() = default;                               // NULL
  Value(std::int64_t v) : v_(v) {}
  Value(int v) : v_(static_cast<std::int64_t>(v)) {}
  Value(bool v) : v_(static_cast<std::int64_t>(v ? 1 : 0)) {}
  Value(double v) : v_(v) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(DateTime t);                               // stored as "yyyy-mm-dd hh:mm:ss"

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool isText() const { return std::holds_alternative<std::string>(v_); }
  bool isInteger() const { return std::holds_alternative<std::int64_t>(v_); }
  bool isReal() const { return std::holds_alternative<double>(v_); }
  const std::variant<std::monostate, std::int64_t, double, std::string>& raw() const { return v_; }

 private:
  std::variant<std::monostate, std::int64_t, double, std::string> v_;
};
