#include "common/store/value.h"

Value::Value(DateTime t) : v_(FormatDateTimeFull(t)) {}
