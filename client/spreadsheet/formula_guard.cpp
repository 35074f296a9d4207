#include "client/spreadsheet/formula_guard.h"

namespace {

bool StartsFormula(char c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }

// Quotes in front, then a character that starts a formula.
bool QuotesBeforeFormula(std::string_view text, std::size_t leastQuotes) {
  std::size_t quotes = 0;
  while (quotes < text.size() && text[quotes] == '\'') ++quotes;
  return quotes >= leastQuotes && quotes < text.size() && StartsFormula(text[quotes]);
}

}  // namespace

std::string GuardFormulaLead(std::string_view text) {
  return QuotesBeforeFormula(text, 0) ? "'" + std::string(text) : std::string(text);
}

std::string UnguardFormulaLead(std::string_view text) {
  return std::string(QuotesBeforeFormula(text, 1) ? text.substr(1) : text);
}
