#pragma once
// Bytes this process has had written to storage so far (write_bytes of /proc/self/io),
// or -1 where the kernel does not say.

namespace bench {

long long WrittenBytes();

}  // namespace bench
