// Folding full-width forms and keeping only the Chinese characters of a text.
#include "common/core/gbk.h"
#include "common/text/byte_text.h"
#include "common/text/markup.h"

std::string FoldFullWidth(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    auto b = static_cast<unsigned char>(text[i]);
    bool hasNext = i + 1 < n;
    if (IsFourByteForm(text.substr(i))) {  // a character beyond GBK stays whole
      out.append(text.substr(i, 4));
      i += 4;
    } else if (b == 0xA3 && hasNext) {  // full-width ASCII
      out.push_back(static_cast<char>(static_cast<unsigned char>(text[i + 1]) - 0x80));
      i += 2;
    } else if (b == 0xA1 && hasNext) {  // the symbol row: ideographic space, punctuation, signs
      i += 2;
    } else if (b == 0x20) {
      i += 1;
    } else if (b > 0xA0 && hasNext) {
      out.append(text.substr(i, 2));
      i += 2;
    } else {
      out.push_back(text[i]);  // also a lead byte left alone at the very end
      i += 1;
    }
  }
  return out;
}

std::string ChineseOnly(std::string_view text) {
  std::string folded =
      FoldFullWidth(bytetext::ReplaceEvery(text, "　"_gbk, "", bytetext::Case::Exact));
  std::string out;
  out.reserve(folded.size());
  for (size_t i = 0; i < folded.size();) {
    const size_t n = bytetext::CharLength(folded, i);
    if (n != 4)  // a character beyond GBK is no GB2312 character: it goes whole
      for (size_t k = i; k < i + n; ++k)
        if (static_cast<unsigned char>(folded[k]) >= 160) out.push_back(folded[k]);
    i += n;
  }
  return out;
}
