#include "client/list_rules/name_rules.h"

#include "common/core/gbk.h"

namespace {

bool IsLeadByte(unsigned char c) { return c >= 0x80; }

}  // namespace

std::string TrimText(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

std::string ReplaceChars(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
      continue;
    }
    size_t width = IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    out.append(text.substr(i, width));
    i += width;
  }
  return out;
}

std::string NormaliseKeyword(std::string_view typed) {
  std::string k = TrimText(typed);
  k = ReplaceChars(k, "'", "");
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

std::string NormaliseFilterWordForEdit(std::string_view typed) { return TrimText(FilterBlanks(typed)); }

std::string BuiltinSourceName() { return "系统内置"_gbk; }

bool SourceListHas(std::string_view list, std::string_view name) {
  std::string wrapped = "," + std::string(list) + ",";
  return wrapped.find("," + std::string(name) + ",") != std::string::npos;
}

std::string BuildSourceList(bool builtin, const std::vector<std::string>& groups) {
  std::string list = builtin ? BuiltinSourceName() : std::string();
  for (const auto& g : groups) list += "," + g;
  if (!list.empty() && list[0] == ',') list.erase(0, 1);
  return list;
}
