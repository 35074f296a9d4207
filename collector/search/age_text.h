#pragma once
// Ages written by result pages ("5分钟前", "3小时前", "2天前", "刚刚 30秒", and in English
// "2 hours ago", "3d", "5 mins ago") turned into the date-time text
// "yyyy-mm-dd hh:mm:ss" relative to Now().
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The number before the unit word: the text with the unit's first occurrence removed,
// its tags and "&nbsp;" stripped when asked, then trimmed. Throws std::invalid_argument
// when that is not a whole number. A text without the Chinese unit words is read as an
// English age when it is one as a whole. nullopt when it is neither.
std::optional<std::string> AgeToTime(std::string_view age, bool stripTags);

// An English age inside a text: a whole number, blanks allowed, a unit ("s", "sec",
// "m", "min", "mins", "minute", "h", "hr", "hour", "d", "day" and their plurals,
// ASCII case ignored), optionally followed by "ago", standing apart from letters and
// digits on both sides ("3D打印" and "5G" are no ages).
struct EnglishAge {
  std::size_t begin = 0;  // where the number begins
  std::size_t end = 0;    // just past the unit (or "ago")
  long minutes = 0;       // seconds count as none
};
// The first English age in the text; nullopt when there is none.
std::optional<EnglishAge> FindEnglishAge(std::string_view text);
// Now() less the minutes, as "yyyy-mm-dd hh:mm:ss".
std::string MinutesAgo(long minutes);
