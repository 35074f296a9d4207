#pragma once
// Post texts of the microblog pages.
#include <string>
#include <string_view>

// The origin put in front of relative picture addresses (Baidu's microblog search
// gives its pictures relative addresses).
extern const char* const kWeiboPictureOrigin;

// The text with its first picture's address made absolute (or replaced by
// "sina.jpg" when it points into Baidu's own site) and every later picture made
// clickable to open in a window of its own. A text without a picture is returned as it is.
std::string PrepareWeiboText(std::string_view text);
