#include "client/startup/version_stamp.h"

#include <fstream>

#include "common/platform/program_folder.h"
#include "common/util/system.h"

namespace {
std::string StampPath() { return InProgramFolder("version"); }
}  // namespace

std::string LastStartedVersion() {
  std::ifstream in(StampPath());
  std::string version;
  std::getline(in, version);
  return version;
}

void RecordStartedVersion() {
  if (LastStartedVersion() == FullProgramVersion()) return;
  std::ofstream out(StampPath(), std::ios::trunc);
  out << FullProgramVersion() << '\n';
}
