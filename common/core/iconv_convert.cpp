#include "common/core/iconv_convert.h"

#include <iconv.h>

#include <cerrno>

std::optional<std::string> IconvConvert(const char* to, const char* from, std::string_view in,
                                        std::string_view replacement, std::string_view cutOffEnd,
                                        BadSequenceLength badLength) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  out.reserve(in.size() * 2 + 4);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buffer[4096];
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: skip the offending input sequence.
    size_t skip = badLength(std::string_view(src, srcLeft));
    if (skip == 0 || skip > srcLeft) skip = 1;
    if (errno == EINVAL && skip >= srcLeft) {  // incomplete sequence at the end
      out.append(cutOffEnd);
      break;
    }
    out.append(replacement);
    src += skip;
    srcLeft -= skip;
  }
  // Flush shift state.
  char* dst = buffer;
  size_t dstLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(buffer, dst - buffer);
  iconv_close(cd);
  return out;
}
