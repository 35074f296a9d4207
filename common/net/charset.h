#pragma once
// The character set a page declares, and turning its body into the programs' text
// (GB18030: GBK's bytes, four bytes for every character GBK lacks).
#include <string>
#include <string_view>

// Lower-case charset name from the Content-Type header, else from the first
// <meta ... charset=...> of the body; "" when neither names one.
std::string DeclaredCharset(std::string_view contentType, std::string_view body);
// The body decoded by `charset` and written as GB18030. GBK, GB2312, GB18030 and
// undeclared non-UTF-8 bodies are taken as GB18030 bytes, as browsers read a page
// labelled gbk or gb2312; an undeclared body that is
// valid UTF-8, or one that claims a GB charset but is plainly UTF-8, is read as UTF-8;
// so is a body that begins with the UTF-8 byte-order mark (which is dropped).
std::string BodyToGbk(std::string_view body, const std::string& charset);
