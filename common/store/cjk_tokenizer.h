#pragma once
// How item text becomes the terms of the full-text index, and how a searched word
// becomes the terms a matching item must hold. The searches compare lower-cased text
// by substring (instr), so the terms are chosen so that every item holding the word
// holds all the word's terms: the index finds a superset, never fewer rows.
//
// Text (UTF-8) is read character by character:
// - a character outside ASCII (Chinese, full-width signs) gives itself and, with the
//   next such character, the pair of both: overlapping bigrams plus single characters,
//   as full-text engines index CJK text;
// - a run of ASCII letters and digits is one lower-cased word, and with it every tail
//   of the word ("market", "arket", ..., "t"), each cut to kLatinTermChars, so that a
//   fragment inside a word ("arke" in "market") is a prefix of some term;
// - other ASCII characters (blanks, signs) only separate.
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace cjk {

// Latin terms keep at most this many characters.
constexpr size_t kLatinTermChars = 16;

// The terms of `utf8` in order (for tests; the index gets them from the tokenizer).
std::vector<std::string> TermsOfText(std::string_view utf8);

// The index expression (FTS5 query syntax, terms quoted, joined by AND) that every
// text containing `word` (compared lower-cased) matches; "" when the word has no
// term the index can look for (only blanks and ASCII signs).
std::string MatchExpression(std::string_view wordUtf8);

// Whether `word` is one term of the index that a text holds exactly when it holds the
// word: one or two characters outside ASCII (a single character or a bigram), which
// lower-casing leaves as they are. For such a word the index alone decides, without
// reading the text.
bool IsWholeTerm(std::string_view wordUtf8);

// The terms of one day and kind ("cjkdaybigram", for the index of terms by day): a
// text "<yyyymmdd>\x01<kind>\x01<text>" gives every term of <text> as above, each
// joined to the day and kind (DayTerm); a text whose day is empty gives none. A query
// names the terms themselves.
std::string DayTerm(std::string_view term, std::string_view yyyymmdd, std::string_view kind);

// Registers the tokenizers "cjkbigram" and "cjkdaybigram" on a connection; false when
// SQLite has no FTS5.
bool RegisterTokenizer(sqlite3* db);

}  // namespace cjk
