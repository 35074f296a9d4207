#include "common/text/display_width.h"

#include "common/text/markup.h"

int DisplayWidth(std::string_view text) {
  int count = 0;
  for (unsigned char c : StripTagsNbsp(text))
    if (c >= 33) ++count;  // printable ASCII and every byte above 126
  return count / 2;
}
