// Keyword words: splitting lists, marking words and testing that all occur.
#include "common/text/byte_text.h"
#include "common/text/markup.h"

using namespace bytetext;

namespace {

bool IsBlank(char c) {
  auto b = static_cast<unsigned char>(c);
  return b >= 1 && b <= 32;
}

bool HasWords(std::string_view keyword, std::string_view text) {
  for (const auto& word : SplitDelimited(keyword, ' '))
    if (PosNoCaseFrom(word, text, 1) == 0) return false;  // an empty word is never found
  return true;
}

}  // namespace

std::vector<std::string> SplitDelimited(std::string_view input, char delimiter) {
  // A NUL byte ends the text, as it ends a C string.
  std::string_view text = input.substr(0, input.find('\0'));
  std::vector<std::string> items;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && IsBlank(text[i])) ++i;
  while (i < n) {
    std::string item;
    if (text[i] == '"') {
      // Up to the matching quote; a doubled quote stands for one.
      ++i;
      for (;;) {
        size_t q = text.find('"', i);
        if (q == std::string_view::npos) {
          item.append(text.substr(i));
          i = n;
          break;
        }
        item.append(text.substr(i, q - i));
        if (q + 1 < n && text[q + 1] == '"') {
          item.push_back('"');
          i = q + 2;
          continue;
        }
        i = q + 1;
        break;
      }
    } else {
      size_t start = i;
      while (i < n && static_cast<unsigned char>(text[i]) > 32 && text[i] != delimiter)
        i += CharLength(text, i);  // the second byte of a character never ends an item
      item.assign(text.substr(start, std::min(i, n) - start));
      i = std::min(i, n);
    }
    items.push_back(std::move(item));
    while (i < n && IsBlank(text[i])) ++i;
    if (i < n && text[i] == delimiter) {
      if (i + 1 == n) items.emplace_back();
      ++i;
      while (i < n && IsBlank(text[i])) ++i;
    }
  }
  return items;
}

std::string MarkWords(std::string_view text, std::string_view keyword) {
  std::string marked(text);
  for (const auto& word : SplitDelimited(keyword, ' '))
    marked = ReplaceEvery(marked, word, "<em>" + word + "</em>", Case::Ignore);
  return marked;
}

bool HasAllWords(std::string_view keyword, std::string_view text) { return HasWords(keyword, RemoveAnchors(text)); }

bool HasAllWordsPlain(std::string_view keyword, std::string_view text) { return HasWords(keyword, text); }
