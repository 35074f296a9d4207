/*
 * Percent-encodes bytes in form style. A space becomes '+', letters, digits and the signs in
 * `kept` pass unchanged, and every other byte becomes lowercase hex.
 */
#include <cstdio>
#include <cstring>

#include "common/net/fetch.h"

std::string UrlEncode(std::string_view bytes) {
  static const char* const kept = "@!$'()*-._";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
        (b != 0 && std::strchr(kept, b))) {
      out.push_back(c);
    } else if (b == ' ') {
      out.push_back('+');
    } else {
      char group[4];
      std::snprintf(group, sizeof group, "%%%.2x", b);
      out.append(group);
    }
  }
  return out;
}
