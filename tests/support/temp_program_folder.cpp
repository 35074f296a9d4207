/*
 * Makes a unique folder with mkdtemp, copies the built database, the ini and any images into it,
 * and makes it the program folder; the destructor removes it all and ignores errors.
 */
#include "tests/support/temp_program_folder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "common/platform/program_folder.h"

namespace fs = std::filesystem;

TempProgramFolder::TempProgramFolder() {
  std::string pattern = (fs::temp_directory_path() / "newsdesk-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern + "/";
  // copy_file throws when a source file is missing.
  fs::copy_file(NEWSDESK_BUILT_DB, path_ + "news.mdb");
  fs::copy_file(NEWSDESK_SOURCE_DIR "/data/news.ini", path_ + "news.ini");
  fs::create_directories(path_ + "image");
  fs::path images = NEWSDESK_SOURCE_DIR "/data/image";
  if (fs::exists(images)) fs::copy(images, path_ + "image", fs::copy_options::recursive);
  SetProgramFolder(path_);
}

TempProgramFolder::~TempProgramFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}
