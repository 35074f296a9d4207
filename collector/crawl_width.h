#pragma once
// How wide a title reads and how much Chinese a text holds, in GBK bytes.
#include <string_view>

// Without tags and "&nbsp;": printable ASCII bytes and bytes above 126, halved
// (a Chinese character counts 1, an ASCII character one half; blanks count nothing).
int DisplayWidth(std::string_view text);
// The bytes above 126, halved: the number of double-byte characters.
int HanCount(std::string_view text);
