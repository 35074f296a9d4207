#pragma once
// The small byte-string steps the lines take result pages apart with, next to the
// shared markup helpers (common/text/markup.h). Positions are 1-based, 0 = not found.
#include <string>
#include <string_view>

// Removes bytes 0..32 from both ends.
std::string Trim(std::string_view text);
// Deletes the first n bytes (nothing when n <= 0, everything when n is past the end).
void DeleteUpTo(std::string& text, long n);
// Exact (case-sensitive) position of the first occurrence.
int PosExact(std::string_view needle, std::string_view text);
// Deletes everything before the first exact occurrence of the marker (nothing when absent).
void DeleteBefore(std::string& text, std::string_view marker);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// Replaces every occurrence, ASCII case ignored.
std::string ReplaceAllNoCase(std::string_view text, std::string_view from, std::string_view to);
// Replaces the first exact occurrence.
std::string ReplaceFirst(std::string_view text, std::string_view from, std::string_view to);
bool Contains(std::string_view text, std::string_view needle);
// First four bytes are exactly "http".
bool BeginsWithHttp(std::string_view url);
// The first n bytes, even when the cut falls inside a double-byte character; a
// four-byte character the cut would split is left out whole.
std::string FirstBytes(std::string_view text, std::size_t n);
// Removes one trailing double quote.
std::string DropTrailingQuote(std::string_view text);
