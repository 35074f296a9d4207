#include "common/text/display_width.h"

#include "common/text/byte_text.h"
#include "common/text/markup.h"

int DisplayWidth(std::string_view text) {
  const std::string plain = StripTagsNbsp(text);
  int count = 0;
  for (std::size_t i = 0; i < plain.size();) {
    const std::size_t n = bytetext::CharLength(plain, i);
    if (n == 4) {
      count += 2;  // a four-byte character reads as wide as a Chinese one
    } else {
      for (std::size_t k = i; k < i + n; ++k)
        if (static_cast<unsigned char>(plain[k]) >= 33) ++count;  // printable ASCII and every byte above 126
    }
    i += n;
  }
  return count / 2;
}
