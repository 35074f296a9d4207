#pragma once
// How wide a title reads, in GBK bytes: the result pages fit titles by it and the
// crawlers judge whether a link text is a title by it.
#include <string_view>

// Without tags and "&nbsp;": printable ASCII bytes and bytes above 126, halved
// (a Chinese character counts 1, an ASCII character one half; blanks count nothing).
// A four-byte character (a Latin letter with marks, an emoji) counts 1, as wide as a
// Chinese one, however many of its bytes are figures.
int DisplayWidth(std::string_view text);
