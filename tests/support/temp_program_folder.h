#pragma once
// A fresh program folder for one test: a copy of the built news.mdb, news.ini and
// the image/ assets in a new temporary folder, made the program folder
// (SetProgramFolder, which also exports NEWSDESK_HOME). Removed on destruction.
#include <string>

class TempProgramFolder {
 public:
  TempProgramFolder();
  ~TempProgramFolder();
  TempProgramFolder(const TempProgramFolder&) = delete;
  TempProgramFolder& operator=(const TempProgramFolder&) = delete;

  // With a trailing '/'.
  const std::string& Path() const { return path_; }
  // Path() + "news.mdb".
  std::string DbPath() const { return path_ + "news.mdb"; }

 private:
  std::string path_;
};
