#include "common/text/byte_text.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/text/markup.h"

namespace bytetext {

std::string ReplaceEvery(std::string_view text, std::string_view from, std::string_view to, Case mode) {
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    bool hit = mode == Case::Ignore ? MatchesNoCaseAt(from, text, i) : text.substr(i, from.size()) == from;
    if (hit) {
      out.append(to);
      i += from.size();
      continue;
    }
    size_t n = CharLength(text, i);
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string DeleteSpans(std::string_view text, std::string_view open, std::string_view close, long maxSpans,
                        const std::function<void()>& beforeEach) {
  if (open.empty() || close.empty() || maxSpans <= 0) return std::string(text);
  // A gap buffer whose gap is the search position: buf[0, w) is the text before it,
  // buf[r, end) the text from it on; a deletion only moves r. Bytes before a deletion
  // stay as they were, so a new search from the start would walk the same places up
  // to the deletion; only the places whose match would reach across the seam are
  // walked again, and `path` remembers the places walked so far.
  std::string buf(text);
  size_t w = 0, r = 0;
  std::vector<std::uint32_t> path;
  long deleted = 0;
  while (deleted < maxSpans) {
    const std::string_view rest(buf.data() + r, buf.size() - r);
    if (rest.size() < open.size()) break;
    if (MatchesNoCaseAt(open, rest, 0)) {
      const int b = PosNoCaseFrom(close, rest, 1);
      if (b <= 0) break;
      if (beforeEach) beforeEach();
      r += static_cast<size_t>(b - 1) + close.size();
      ++deleted;
      const size_t seam = w;
      while (!path.empty() && path.back() + open.size() > seam) {
        const size_t p = path.back();
        path.pop_back();
        r -= w - p;
        std::memmove(&buf[r], &buf[p], w - p);
        w = p;
      }
      continue;
    }
    const size_t step = std::min<size_t>(IsLead(rest[0]) ? 2 : 1, rest.size());
    path.push_back(static_cast<std::uint32_t>(w));
    if (w != r) std::memmove(&buf[w], &buf[r], step);
    w += step;
    r += step;
  }
  std::string out;
  out.reserve(w + buf.size() - r);
  out.append(buf, 0, w);
  out.append(buf, r, std::string::npos);
  return out;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

std::string CopyBytes(std::string_view text, long index, long count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<long>(text.size())) return {};
  return std::string(text.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count)));
}

}  // namespace bytetext
