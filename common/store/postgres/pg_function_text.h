#pragma once
// The body of a server function as the statement that makes it writes it: one quoted
// text (CREATE FUNCTION ... AS '<body>'), each quote inside doubled.
#include <string>

inline std::string QuotedFunctionBody(const std::string& body) {
  std::string out = "'";
  for (char c : body) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}
