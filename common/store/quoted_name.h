#pragma once
// A table or column name as SQL writes a name that may hold any character: in double
// quotes, a quote inside doubled. SQLite and PostgreSQL read it alike.
#include <string>

inline std::string QuotedName(const std::string& utf8) {
  std::string r = "\"";
  for (char c : utf8) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}
