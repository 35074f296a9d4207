#pragma once
// How wide a title reads, in GBK bytes. The client's pages measure titles the same
// way (client/pages/title_fit.h holds an identical definition).
#include <string_view>

// Without tags and "&nbsp;": printable ASCII bytes and bytes above 126, halved
// (a Chinese character counts 1, an ASCII character one half; blanks count nothing).
int DisplayWidth(std::string_view text);
