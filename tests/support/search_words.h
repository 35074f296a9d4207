#pragma once
// Real text and words to search it for: lines of the real pages and feeds (tags
// stripped) with lines of our own (Latin words, mixed words, signs, full-width
// letters), and words of 1 to 6 characters cut from them, some in capitals, with
// words that occur rarely or never. Used by the proofs that an index of the items'
// terms gives exactly the rows of reading every item.
#include <string>
#include <vector>

// Whole UTF-8 characters from the start of `s`, at most `bytes` bytes.
std::string CutChars(const std::string& s, size_t bytes);

// The lines (only our own where the real fixtures are absent).
std::vector<std::string> TextLines();

// About 320 words, the same for the same lines.
std::vector<std::string> SearchWords(const std::vector<std::string>& lines);
