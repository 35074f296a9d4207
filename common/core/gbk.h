#pragma once
// Text inside both programs is GBK (code page 936) bytes in std::string.
// Conversions happen only at the edges: network, database, user interface, files.
#include <string>
#include <string_view>

// UTF-8 -> GBK. Characters GBK cannot hold become '?'. Invalid UTF-8 bytes become '?'.
std::string Utf8ToGbk(std::string_view utf8);
// GBK -> UTF-8. A lone lead byte (left by a cut inside a character) is dropped;
// an undecodable pair becomes '?'.
std::string GbkToUtf8(std::string_view gbk);
// True when the bytes form well-formed UTF-8 (no malformed or incomplete sequence).
bool IsValidUtf8(std::string_view bytes);

// The one way source code obtains the GBK form of a Chinese text written in the
// (UTF-8) source: "新闻"_gbk. Conversions are cached per literal address.
std::string operator""_gbk(const char* utf8, std::size_t length);
