#pragma once
// The benchmarks' 1,000,000-item database on a PostgreSQL server: the filled file's
// rows copied into a server database (COPY), once; later runs find them there.
#include <string>

namespace bench {

// `conninfo` names a database that is empty or filled by an earlier run. Fills it
// from the filled file `filled` (the shipped layout first, then every row of the
// tables the benchmarks read) and prints how long that took. Exits on failure.
void EnsureServerFilled(const std::string& filled, const std::string& conninfo);

// The value of "--server=<conninfo>" among the arguments (removed from them), or "".
std::string ServerArgument(int& argc, char** argv);

}  // namespace bench
