/*
 * Measures GBK text widths: DisplayWidth counts bytes of 33 or more except 127 after removing
 * tags, HanCount counts only bytes above 126, and both halve the count.
 */
#include "collector/crawl_width.h"

#include "common/text/markup.h"

int DisplayWidth(std::string_view text) {
  int count = 0;
  for (unsigned char c : StripTagsNbsp(text))
    if (c >= 33 && c != 127) ++count;
  return count / 2;
}

int HanCount(std::string_view text) {
  int count = 0;
  for (unsigned char c : text)
    if (c > 126) ++count;
  return count / 2;
}
