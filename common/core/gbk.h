#pragma once
// Text inside both programs is GB18030 bytes in std::string: GBK (code page 936) for
// every character GBK holds, the same bytes, and four-byte sequences for the rest of
// Unicode, so that nothing read from a page, a feed or the store is lost.
// Conversions happen only at the edges: network, database, user interface, files.
#include <string>
#include <string_view>

// The bytes follow code page 936 as iconv reads it: bytes 0x00-0x7F stand for
// themselves, 0x80 is the euro sign, and a lead byte 0x81-0xFE followed by a trail byte
// (0x40-0x7E, 0x80-0xFE) forms a two-byte character. A four-byte character is a lead
// byte, a figure, a lead byte and a figure ("\x81\x30\x8A\x31" is "ä"): two byte pairs
// whose second bytes are figures, so a walk that takes a byte of 128 or more and the
// byte after it steps over it in two steps and never lands on a quote. Every
// conversion and check below follows that one rule.

// True when `rest` begins with the four bytes of a four-byte character's form.
inline bool IsFourByteForm(std::string_view rest) {
  const auto lead = [](char c) { return static_cast<unsigned char>(c) >= 0x81 && static_cast<unsigned char>(c) <= 0xFE; };
  const auto figure = [](char c) { return c >= '0' && c <= '9'; };
  return rest.size() >= 4 && lead(rest[0]) && figure(rest[1]) && lead(rest[2]) && figure(rest[3]);
}

// Bytes of the character that begins `rest` (0 for an empty text): 4 for the form of a
// four-byte character, 2 for a lead byte followed by a trail byte, else 1. A byte below
// 0x40 (a quote, a blank) is never the second byte of a two-byte character, and only
// figures are second or fourth bytes of a four-byte one.
std::size_t GbkCharLength(std::string_view rest);
// The text as valid GB18030: every byte, pair or four bytes that are no character (a
// lone or cut-off lead byte, 0xFF, a pair or four bytes without a character, the
// beginning of a four-byte character cut off at the end) become one '?' each, and so
// does every NUL byte. Outside text (pages, headers, cells, typed text) passes through
// here where it enters; valid text comes out unchanged.
std::string RepairGbk(std::string_view text);

// UTF-8 -> GB18030. Every character of Unicode has bytes, but the private-use
// characters of the Basic Multilingual Plane, which would take GBK's user-defined
// pairs: those become '?', and so do invalid UTF-8 bytes.
std::string Utf8ToGbk(std::string_view utf8);
// The same into `out`, whose storage is reused (a walk over thousands of stored texts).
// `utf8` must not be a view of `out`.
void Utf8ToGbk(std::string_view utf8, std::string& out);
// GB18030 -> UTF-8. A character cut off at the very end (a lone lead byte, or the
// beginning of a four-byte character, left by a cut inside it) is dropped; any other
// byte, pair or four bytes that are no character become '?'.
std::string GbkToUtf8(std::string_view gbk);
// True when the bytes form well-formed UTF-8 (no malformed or incomplete sequence).
bool IsValidUtf8(std::string_view bytes);

// The one way source code obtains the GBK form of a Chinese text written in the
// (UTF-8) source: "新闻"_gbk. Conversions are cached per literal address.
std::string operator""_gbk(const char* utf8, std::size_t length);
