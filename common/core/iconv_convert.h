#pragma once
// One conversion between two character sets through iconv, for the GBK edges
// and for pages in any other charset.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// How many input bytes the unconvertible sequence at the start of the text spans.
using BadSequenceLength = std::size_t (*)(std::string_view rest);

// `in` converted from charset `from` to charset `to`; std::nullopt when iconv
// knows neither pair. Every sequence iconv cannot convert becomes `replacement`
// (it spans `badLength` bytes, at least one); a sequence cut off at the very end
// becomes `cutOffEnd`.
std::optional<std::string> IconvConvert(const char* to, const char* from, std::string_view in,
                                        std::string_view replacement, std::string_view cutOffEnd,
                                        BadSequenceLength badLength);
