#pragma once
// Ages written by result pages ("5分钟前", "3小时前", "2天前", "刚刚 30秒") turned into
// the date-time text "yyyy-mm-dd hh:mm:ss" relative to Now().
#include <optional>
#include <string>
#include <string_view>

// The number before the unit word: the text with the unit's first occurrence removed,
// its tags and "&nbsp;" stripped when asked, then trimmed. Throws std::invalid_argument
// when that is not a whole number. nullopt when the text holds none of the unit words.
std::optional<std::string> AgeToTime(std::string_view age, bool stripTags);
