#include "common/store/cjk_tokenizer.h"

#include <sqlite3.h>

#include <algorithm>

namespace cjk {

namespace {

bool IsLatin(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Bytes of the character at `at` (a byte of 0x80 and above): its lead byte's length
// when that many continuation bytes follow, else the byte alone. Text and word are
// cut the same way, so a word's characters are the text's characters.
size_t WideLength(std::string_view s, size_t at) {
  const unsigned char lead = s[at];
  size_t n = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (lead >= 0xF8) n = 1;
  if (at + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[at + k]) & 0xC0) != 0x80) return 1;
  return n;
}

size_t LatinEnd(std::string_view s, size_t at) {
  while (at < s.size() && IsLatin(s[at])) ++at;
  return at;
}

std::string LowerCut(std::string_view s) {
  std::string out(s.substr(0, kLatinTermChars));
  std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
  return out;
}

// Calls emit(term, colocated) for every term of the text; stops when emit returns non-zero.
template <typename Emit>
int EachTerm(std::string_view s, Emit emit) {
  std::string term;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    if (IsLatin(c)) {
      const size_t end = LatinEnd(s, i);
      for (size_t k = i; k < end; ++k) {
        term = LowerCut(s.substr(k, end - k));
        if (int rc = emit(term, k > i, i, end)) return rc;
      }
      i = end;
    } else if (c < 0x80) {
      ++i;
    } else {
      const size_t n = WideLength(s, i);
      if (int rc = emit(s.substr(i, n), false, i, i + n)) return rc;
      if (i + n < s.size() && static_cast<unsigned char>(s[i + n]) >= 0x80) {
        const size_t m = WideLength(s, i + n);
        if (int rc = emit(s.substr(i, n + m), true, i, i + n + m)) return rc;
      }
      i += n;
    }
  }
  return 0;
}

// The tokenizer object of FTS5: it holds nothing.
struct Tokenizer {};

int Create(void*, const char**, int, Fts5Tokenizer** out) {
  *out = reinterpret_cast<Fts5Tokenizer*>(new Tokenizer);
  return SQLITE_OK;
}

void Delete(Fts5Tokenizer* t) { delete reinterpret_cast<Tokenizer*>(t); }

int Tokenize(Fts5Tokenizer*, void* ctx, int flags, const char* text, int bytes,
             int (*token)(void*, int, const char*, int, int, int)) {
  if (!text || bytes <= 0) return SQLITE_OK;
  // A query names the terms themselves (MatchExpression writes them).
  if (flags & FTS5_TOKENIZE_QUERY) return token(ctx, 0, text, bytes, 0, bytes);
  return EachTerm(std::string_view(text, static_cast<size_t>(bytes)),
                  [&](std::string_view term, bool colocated, size_t begin, size_t end) {
                    return token(ctx, colocated ? FTS5_TOKEN_COLOCATED : 0, term.data(),
                                 static_cast<int>(term.size()), static_cast<int>(begin), static_cast<int>(end));
                  });
}

// "<day>\x01<kind>\x01<text>": the terms of the text joined to the day and kind, none
// without a day.
int TokenizeDay(Fts5Tokenizer*, void* ctx, int flags, const char* text, int bytes,
                int (*token)(void*, int, const char*, int, int, int)) {
  if (!text || bytes <= 0) return SQLITE_OK;
  if (flags & FTS5_TOKENIZE_QUERY) return token(ctx, 0, text, bytes, 0, bytes);
  const std::string_view all(text, static_cast<size_t>(bytes));
  const size_t mark = all.find('\x01');
  if (mark == std::string_view::npos || mark == 0) return SQLITE_OK;
  const size_t kindMark = all.find('\x01', mark + 1);
  if (kindMark == std::string_view::npos) return SQLITE_OK;
  const std::string_view day = all.substr(0, mark), kind = all.substr(mark + 1, kindMark - mark - 1);
  std::string joined;
  return EachTerm(all.substr(kindMark + 1), [&](std::string_view term, bool, size_t begin, size_t end) {
    joined = DayTerm(term, day, kind);
    return token(ctx, 0, joined.data(), static_cast<int>(joined.size()), static_cast<int>(kindMark + 1 + begin),
                 static_cast<int>(kindMark + 1 + end));
  });
}

fts5_api* Fts5Api(sqlite3* db) {
  fts5_api* api = nullptr;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &st, nullptr) != SQLITE_OK) return nullptr;
  sqlite3_bind_pointer(st, 1, &api, "fts5_api_ptr", nullptr);
  sqlite3_step(st);
  sqlite3_finalize(st);
  return api;
}

void AddTerm(std::vector<std::string>& terms, std::string term) {
  if (std::find(terms.begin(), terms.end(), term) == terms.end()) terms.push_back(std::move(term));
}

}  // namespace

std::vector<std::string> TermsOfText(std::string_view utf8) {
  std::vector<std::string> terms;
  EachTerm(utf8, [&](std::string_view term, bool, size_t, size_t) {
    terms.emplace_back(term);
    return 0;
  });
  return terms;
}

std::string MatchExpression(std::string_view w) {
  // Each term quoted; a trailing "*" asks for every term beginning with it.
  std::vector<std::string> terms;
  for (size_t i = 0; i < w.size();) {
    const unsigned char c = w[i];
    if (IsLatin(c)) {
      const size_t end = LatinEnd(w, i);
      const std::string run = LowerCut(w.substr(i, end - i));
      // Followed by a separator or a wide character within the word, the run ends a
      // word of the text: that word's tail from the run on is the run (cut) itself.
      // Otherwise the run may go on in the text: a term beginning with it.
      AddTerm(terms, "\"" + run + (end < w.size() ? "\"" : "\"*"));
      i = end;
    } else if (c < 0x80) {
      ++i;
    } else {
      const size_t n = WideLength(w, i);
      const bool next = i + n < w.size() && static_cast<unsigned char>(w[i + n]) >= 0x80;
      const bool previous = i > 0 && static_cast<unsigned char>(w[i - 1]) >= 0x80;
      if (next)
        AddTerm(terms, "\"" + std::string(w.substr(i, n + WideLength(w, i + n))) + "\"");
      else if (!previous)
        AddTerm(terms, "\"" + std::string(w.substr(i, n)) + "\"");
      i += n;
    }
  }
  std::string expression;
  for (const auto& t : terms) expression += (expression.empty() ? "" : " AND ") + t;
  return expression;
}

bool IsWholeTerm(std::string_view w) {
  size_t characters = 0;
  for (size_t i = 0; i < w.size(); ++characters) {
    const unsigned char lead = w[i];
    // A character the text is cut into the same way: a lead byte and its continuation
    // bytes; ASCII, a stray continuation byte or a cut character is not one.
    if (lead < 0xC0) return false;
    const size_t n = WideLength(w, i);
    if (n == 1) return false;
    i += n;
  }
  return characters == 1 || characters == 2;
}

std::string DayTerm(std::string_view term, std::string_view yyyymmdd, std::string_view kind) {
  // "/" is in no term (an ASCII sign only separates), nor in a day.
  return std::string(term) + "/" + std::string(yyyymmdd) + "/" + std::string(kind);
}

bool RegisterTokenizer(sqlite3* db) {
  fts5_api* api = Fts5Api(db);
  if (!api) return false;
  static fts5_tokenizer tokenizer = {Create, Delete, Tokenize};
  static fts5_tokenizer byDay = {Create, Delete, TokenizeDay};
  return api->xCreateTokenizer(api, "cjkbigram", nullptr, &tokenizer, nullptr) == SQLITE_OK &&
         api->xCreateTokenizer(api, "cjkdaybigram", nullptr, &byDay, nullptr) == SQLITE_OK;
}

}  // namespace cjk
