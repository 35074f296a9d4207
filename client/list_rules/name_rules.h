#pragma once
// How typed names, keywords, filter words and source lists are tidied before
// they are checked and stored. All texts are GBK; replacements only ever match
// whole characters, never the trail byte of one and the lead byte of the next.
#include <string>
#include <string_view>
#include <vector>

// Drops every character up to and including the blank at both ends.
std::string TrimText(std::string_view text);
// Replaces every occurrence of `from` (whole characters) by `to`, in one pass from the left.
std::string ReplaceChars(std::string_view text, std::string_view from, std::string_view to);

// A keyword as typed: trimmed, then "'" removed, double blanks made single (one pass),
// full-width blanks made blanks, ASCII and full-width commas made blanks, "?" removed.
std::string NormaliseKeyword(std::string_view typed);
// A category, column or group name: trimmed, then every "'", blank and "?" removed.
std::string CleanName(std::string_view typed);
// A filter word: full-width blanks and both commas made blanks, then double blanks
// made single (one pass). Adding trims before, editing trims after.
std::string NormaliseFilterWordForAdd(std::string_view typed);
std::string NormaliseFilterWordForEdit(std::string_view typed);

// The name of the built-in search services in a keyword's source list.
std::string BuiltinSourceName();
// A member test on a comma-separated source list: "," + list + "," holds "," + name + ",".
bool SourceListHas(std::string_view list, std::string_view name);
// The list the source picker builds: the built-in name first when ticked, then the groups.
std::string BuildSourceList(bool builtin, const std::vector<std::string>& groups);
