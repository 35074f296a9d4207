#include "bench/support/written_bytes.h"

#include <fstream>
#include <string>

namespace bench {

long long WrittenBytes() {
  std::ifstream in("/proc/self/io");
  for (std::string key; in >> key;) {
    long long v = 0;
    in >> v;
    if (key == "write_bytes:") return v;
  }
  return -1;
}

}  // namespace bench
