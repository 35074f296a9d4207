#include "common/platform/user_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>

#include "common/platform/program_folder.h"

namespace fs = std::filesystem;

namespace {

// Copies `from` to `to` unless `to` exists. The copy is written under a name of
// its own and then linked into place, so a program starting at the same moment
// never opens a half-written database, and a file made meanwhile is kept.
bool CopyIfMissing(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (fs::exists(to, ec)) return true;
  const std::string temp = to + ".new-" + std::to_string(getpid());
  fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, ec);
  const bool placed = link(temp.c_str(), to.c_str()) == 0 || errno == EEXIST;
  fs::remove(temp, ec);
  return placed;
}

}  // namespace

bool MakeFolderFromTemplate(const std::string& folder, const std::string& templateFolder) {
  std::error_code ec;
  const fs::path path(folder);
  fs::create_directories(path.parent_path().parent_path(), ec);
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  if (mkdir((folder + "image").c_str(), 0700) != 0 && errno != EEXIST) return false;
  bool ok = true;
  for (const char* name : {"news.mdb", "news.ini"}) ok = CopyIfMissing(templateFolder + name, folder + name) && ok;
  return ok;
}

bool MakeUserFolder() {
  if (!InUserFolder()) return true;
  return MakeFolderFromTemplate(ProgramFolder(), ShippedFolder());
}
