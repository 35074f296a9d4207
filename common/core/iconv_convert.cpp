#include "common/core/iconv_convert.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {

// Opening a conversion costs far more than converting a title, and the store
// converts every text field it reads: each thread keeps its descriptors open.
class Descriptors {
 public:
  ~Descriptors() {
    for (auto& e : open_) iconv_close(e.cd);
  }
  // A descriptor in its initial state, or (iconv_t)-1 when iconv knows neither charset.
  iconv_t Get(const char* to, const char* from) {
    for (auto& e : open_)
      if (e.to == to && e.from == from) {
        iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
        return e.cd;
      }
    iconv_t cd = iconv_open(to, from);
    if (cd != reinterpret_cast<iconv_t>(-1)) open_.push_back({to, from, cd});
    return cd;
  }

 private:
  struct Entry {
    std::string to, from;
    iconv_t cd;
  };
  std::vector<Entry> open_;
};

}  // namespace

std::optional<std::string> IconvConvert(const char* to, const char* from, std::string_view in,
                                        std::string_view replacement, std::string_view cutOffEnd,
                                        BadSequenceLength badLength) {
  thread_local Descriptors descriptors;
  iconv_t cd = descriptors.Get(to, from);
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
  return out;
}
