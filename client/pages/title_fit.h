#pragma once
// Widths and cuts of item titles on the generated pages, on GBK bytes.
#include <string>
#include <string_view>

// Width in units of the text without tags and "&nbsp;": a double-byte character
// is 1 unit, a printable ASCII character half a unit (blanks and control bytes nothing).
int DisplayWidth(std::string_view text);

// The shortest prefix of the title that no longer fits 25 units together with the
// reserved width (never cutting a tag or a character, an open "<em>" closed), or the
// whole title when it fits. No ellipsis is added.
std::string FitTitle(std::string_view title, int reservedWidth);
