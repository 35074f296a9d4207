// Edit distance over characters and the similarity of two titles (duplicate test).
// Admission compares every new title with thousands of stored ones, so the work
// buffers live per thread and a comparison allocates nothing once they have grown.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "common/core/gbk.h"
#include "common/text/byte_text.h"
#include "common/text/markup.h"

using namespace bytetext;

namespace {

// The characters of a text: a lead byte and the byte after it form one, and so do the
// four bytes of a four-byte character; each stands for its bytes.
void DecodeChars(std::string_view text, std::vector<uint32_t>& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const size_t n = CharLength(text, i);
    uint32_t code = 0;
    for (size_t k = 0; k < n; ++k) code = code << 8 | static_cast<unsigned char>(text[i + k]);
    out.push_back(code);
    i += n;
  }
}

// The classic table, one row at a time; any lengths.
int LevenshteinTable(const uint32_t* a, size_t m, const uint32_t* b, size_t n, std::vector<int>& row) {
  row.resize(n + 1);
  for (size_t j = 0; j <= n; ++j) row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= m; ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    const uint32_t ca = a[i - 1];
    for (size_t j = 1; j <= n; ++j) {
      int up = row[j];
      int cost = ca == b[j - 1] ? 0 : 1;
      row[j] = std::min({up + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = up;
    }
  }
  return row[n];
}

// The first text of Myers' bit-parallel form (Hyyro's edit-distance variant): for
// each of its characters, the bit mask of the places where it stands. At most 64
// characters, one bit each; a small open-addressed table finds a character's mask.
struct Pattern {
  static constexpr size_t kSlots = 128;
  uint32_t code[kSlots];
  uint64_t mask[kSlots];  // 0 marks a free slot
  size_t length = 0;

  static size_t Slot(uint32_t c) { return (c * 2654435761u) >> 25; }  // the top 7 bits

  void Build(const uint32_t* a, size_t m) {
    std::fill(std::begin(mask), std::end(mask), uint64_t{0});
    length = m;
    for (size_t i = 0; i < m; ++i) {
      size_t k = Slot(a[i]);
      while (mask[k] != 0 && code[k] != a[i]) k = (k + 1) & (kSlots - 1);
      code[k] = a[i];
      mask[k] |= uint64_t{1} << i;
    }
  }

  uint64_t Places(uint32_t c) const {
    for (size_t k = Slot(c); mask[k] != 0; k = (k + 1) & (kSlots - 1))
      if (code[k] == c) return mask[k];
    return 0;
  }
};

// One column of the table per step, for a pattern of 1 to 64 characters.
int LevenshteinBits(const Pattern& pattern, const uint32_t* b, size_t n) {
  const size_t m = pattern.length;
  if (m == 0) return static_cast<int>(n);
  const uint64_t high = uint64_t{1} << (m - 1);
  uint64_t pv = m == 64 ? ~uint64_t{0} : (uint64_t{1} << m) - 1, mv = 0;
  int score = static_cast<int>(m);
  for (size_t j = 0; j < n; ++j) {
    uint64_t eq = pattern.Places(b[j]);
    uint64_t xv = eq | mv;
    uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
    uint64_t ph = mv | ~(xh | pv);
    uint64_t mh = pv & xh;
    if (ph & high) ++score;
    else if (mh & high) --score;
    ph = (ph << 1) | 1;
    mh <<= 1;
    pv = mh | ~(xv | ph);
    mv = ph & xv;
  }
  return score;
}

int Levenshtein(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, std::vector<int>& row) {
  // Equal beginnings and endings cost nothing.
  size_t lo = 0, ha = a.size(), hb = b.size();
  while (lo < ha && lo < hb && a[lo] == b[lo]) ++lo;
  while (ha > lo && hb > lo && a[ha - 1] == b[hb - 1]) --ha, --hb;
  const size_t m = ha - lo, n = hb - lo;
  if (m == 0) return static_cast<int>(n);
  if (n == 0) return static_cast<int>(m);
  if (m > 64 && n > 64) return LevenshteinTable(a.data() + lo, m, b.data() + lo, n, row);
  thread_local Pattern pattern;
  if (m <= 64) {
    pattern.Build(a.data() + lo, m);
    return LevenshteinBits(pattern, b.data() + lo, n);
  }
  pattern.Build(b.data() + lo, n);
  return LevenshteinBits(pattern, a.data() + lo, m);
}

struct Buffers {
  std::vector<uint32_t> a, b;
  std::vector<int> row;
  std::string cleanNew, cleanStored;
  // Admission compares one new title with many stored ones: its cleaned form and
  // characters are kept between calls.
  std::string lastNew;
  bool haveNew = false;
  std::vector<uint32_t> newChars;
  Pattern newPattern;  // of newChars, when they are 64 or fewer
};

Buffers& ThreadBuffers() {
  thread_local Buffers buffers;
  return buffers;
}

int DistanceWith(Buffers& buf, std::string_view a, std::string_view b) {
  DecodeChars(a, buf.a);
  DecodeChars(b, buf.b);
  return Levenshtein(buf.a, buf.b, buf.row);
}

// What each side of the comparison loses before it is measured (ASCII case ignored).
struct RemovalList {
  std::vector<std::string> words;
  std::array<bool, 256> firstByte{};
  explicit RemovalList(std::vector<std::string> list) : words(std::move(list)) {
    for (const auto& w : words) {
      firstByte[static_cast<unsigned char>(w[0])] = true;
      firstByte[static_cast<unsigned char>(LowerAscii(w[0]))] = true;
    }
  }
};

const RemovalList& NewTitleRemovals() {
  static const RemovalList list({"<em>", "</em>", "　"_gbk, "?", "？"_gbk, "，"_gbk, "_", "“"_gbk, "”"_gbk, "\"",
                                 "："_gbk, ":"});
  return list;
}

const RemovalList& StoredTitleRemovals() {
  // Only the stored title loses its ASCII spaces.
  static const RemovalList list({"<em>", "</em>", " ", "　"_gbk, "?", "？"_gbk, "，"_gbk, "_", "："_gbk, ":",
                                 "“"_gbk, "”"_gbk, "\""});
  return list;
}

// Removes every listed word, stepping over whole characters so that a second
// byte (which may be "_") is never taken for one of them.
void RemoveWords(std::string_view text, const RemovalList& list, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    if (list.firstByte[static_cast<unsigned char>(text[i])]) {
      bool removed = false;
      for (const auto& w : list.words) {
        if (MatchesNoCaseAt(w, text, i)) {
          i += w.size();
          removed = true;
          break;
        }
      }
      if (removed) continue;
    }
    size_t n = CharLength(text, i);
    out.append(text.data() + i, n);
    i += n;
  }
}

}  // namespace

int EditDistance(std::string_view a, std::string_view b) { return DistanceWith(ThreadBuffers(), a, b); }

double TitleSimilarity(std::string_view newTitle, std::string_view storedTitle) {
  try {
    Buffers& buf = ThreadBuffers();
    if (!buf.haveNew || buf.lastNew != newTitle) {
      buf.haveNew = false;
      buf.lastNew.assign(newTitle);
      RemoveWords(newTitle, NewTitleRemovals(), buf.cleanNew);
      DecodeChars(buf.cleanNew, buf.newChars);
      if (buf.newChars.size() <= 64) buf.newPattern.Build(buf.newChars.data(), buf.newChars.size());
      buf.haveNew = true;
    }
    RemoveWords(storedTitle, StoredTitleRemovals(), buf.cleanStored);
    const long lenNew = static_cast<long>(buf.cleanNew.size());
    const long lenStored = static_cast<long>(buf.cleanStored.size());
    if (std::labs(lenNew - lenStored) > 8) return 0.5;
    // Characters of difference over bytes of length: one Chinese character in ten is 0.95.
    long longer = std::max({lenNew, lenStored, 1L});
    DecodeChars(buf.cleanStored, buf.b);
    int distance = buf.newChars.size() <= 64 ? LevenshteinBits(buf.newPattern, buf.b.data(), buf.b.size())
                                             : Levenshtein(buf.newChars, buf.b, buf.row);
    return 1.0 - static_cast<double>(distance) / static_cast<double>(longer);
  } catch (...) {
    return 0.5;
  }
}
