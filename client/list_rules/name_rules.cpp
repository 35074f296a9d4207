/*
 * Turns typed text into the forms stored for keywords, list names, filter words and source lists,
 * all through trimming and whole-character replacement in bytetext.
 */
#include "client/list_rules/name_rules.h"

#include "common/core/gbk.h"
#include "common/text/byte_text.h"

std::string TrimText(std::string_view text) { return std::string(bytetext::TrimBlanks(text)); }

std::string ReplaceChars(std::string_view text, std::string_view from, std::string_view to) {
  return bytetext::ReplaceEvery(text, from, to, bytetext::Case::Exact);
}

std::string NormaliseKeyword(std::string_view typed) {
  std::string k = TrimText(typed);
  k = ReplaceChars(k, "'", "");
  // Double blanks are halved before commas become blanks, so "a, b" ends as "a  b", still with two
  // blanks.
  k = ReplaceChars(k, "  ", " ");
  k = ReplaceChars(k, "　"_gbk, " ");
  k = ReplaceChars(k, ",", " ");
  k = ReplaceChars(k, "，"_gbk, " ");
  k = ReplaceChars(k, "?", "");
  return k;
}

std::string CleanName(std::string_view typed) {
  std::string n = TrimText(typed);
  n = ReplaceChars(n, "'", "");
  n = ReplaceChars(n, " ", "");
  n = ReplaceChars(n, "?", "");
  return n;
}

namespace {

std::string FilterBlanks(std::string_view text) {
  std::string w = ReplaceChars(text, "　"_gbk, " ");
  w = ReplaceChars(w, "，"_gbk, " ");
  w = ReplaceChars(w, ",", " ");
  return ReplaceChars(w, "  ", " ");
}

}  // namespace

std::string NormaliseFilterWordForAdd(std::string_view typed) { return FilterBlanks(TrimText(typed)); }

// Add trims first, so a blank made from a trailing comma stays: "a," gives "a " on add but "a" on
// edit.
std::string NormaliseFilterWordForEdit(std::string_view typed) { return TrimText(FilterBlanks(typed)); }

std::string BuiltinSourceName() { return "系统内置"_gbk; }

bool SourceListHas(std::string_view list, std::string_view name) {
  // Wrapping the list in commas makes the test match whole entries: "系统内置,g1" holds "g1" but not
  // "g".
  std::string wrapped = "," + std::string(list) + ",";
  return wrapped.find("," + std::string(name) + ",") != std::string::npos;
}

std::string BuildSourceList(bool builtin, const std::vector<std::string>& groups) {
  std::string list = builtin ? BuiltinSourceName() : std::string();
  for (const auto& g : groups) list += "," + g;
  // Without the built-in name, the list would start with a comma: groups {a,b} give ",a,b", which
  // is returned as "a,b".
  if (!list.empty() && list[0] == ',') list.erase(0, 1);
  return list;
}
