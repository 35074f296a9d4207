#include "common/text/byte_text.h"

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
