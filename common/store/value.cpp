#include "common/store/value.h"

#include "common/core/gbk.h"

Value::Value(DateTime t) : v_(FormatDateTimeFull(t)) {}

Value Value::FromFileText(std::string utf8) {
  Value v(std::move(utf8));
  v.fileText_ = true;
  return v;
}

void Value::ConvertFileText() const {
  v_ = Utf8ToGbk(std::get<std::string>(v_));
  fileText_ = false;
}

void Value::AssignFileText(std::string_view utf8) {
  fileText_ = false;
  if (auto* text = std::get_if<std::string>(&v_)) {
    Utf8ToGbk(utf8, *text);
    return;
  }
  v_ = Utf8ToGbk(utf8);
}
