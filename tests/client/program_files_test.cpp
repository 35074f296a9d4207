// Files the user edits or deletes by hand: a news.ini with broken lines, without
// its section or saved as UTF-8; a deleted image/ folder; a folder that cannot be
// written.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/startup/program_files.h"
#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/util/ini.h"
#include "tests/support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {

// Replaces news.ini with exactly these bytes. Binary mode keeps CR LF pairs, byte-order marks and
// invalid bytes as written; folder.Path() is used as a prefix ending in a slash.
void WriteIni(const std::string& folder, const std::string& bytes) {
  std::ofstream(folder + "news.ini", std::ios::binary | std::ios::trunc) << bytes;
}

// Each case is a whole file, followed by the softname and zoom expected from it. An empty string
// stands for a key that reads as nothing.
TEST(ProgramFiles, NewsIniReadsWhateverTheUserLeftInIt) {
  TempProgramFolder folder;
  const std::string name = "新闻监测"_gbk;
  struct Case {
    const char* what;
    std::string bytes;
    std::string softname;
    std::string zoom;
  } cases[] = {
      {"broken lines", "garbage\xFF\xFE\r\n[sys\r\n=nothing\r\n[sys]\r\nsoftname\r\nsoftname=" + name + "\r\nzoom=\r\n",
       name, ""},
      {"no section", "softname=x\r\nzoom=120\r\n", "", ""},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[sys]\r\nsoftname=新闻监测\r\nzoom=125\r\n", name, "125"},
      {"UTF-8 without one", "[sys]\nsoftname=新闻监测\n", name, ""},
      {"GBK as shipped", "[sys]\r\nsoftname=" + name + "\r\n", name, ""},
      {"empty", "", "", ""},
  };
  // In the broken-lines case, the junk, the unclosed "[sys", the "=nothing" line and the bare
  // "softname" line are all passed over, while the later valid lines still count. In "no section",
  // keys above any header are not read as [sys], and "zoom=" yields an empty value. Both UTF-8
  // cases return the GBK bytes of the name, so the reader converts UTF-8 text to GBK with or
  // without a byte-order mark.
  for (const Case& c : cases) {
    WriteIni(folder.Path(), c.bytes);
    EXPECT_EQ(ReadIniSetting(folder.Path(), "sys", "softname"), c.softname) << c.what;
    EXPECT_EQ(ReadIniSetting(folder.Path(), "sys", "zoom"), c.zoom) << c.what;
  }
  // Writing a UTF-8 file back leaves it GBK, every other line kept.
  WriteIni(folder.Path(), "\xEF\xBB\xBF[sys]\r\nsoftname=新闻监测\r\n");
  // Writing one key into a UTF-8 file must leave softname readable as GBK next to the new zoom.
  WriteIniSetting(folder.Path(), "sys", "zoom", "110");
  EXPECT_EQ(ReadIniSetting(folder.Path(), "sys", "softname"), name);
  EXPECT_EQ(ReadIniSetting(folder.Path(), "sys", "zoom"), "110");
}

TEST(ProgramFiles, DeletedImageFolderIsPutBack) {
  TempProgramFolder folder;
  fs::remove_all(folder.Path() + "image");
  // RestorePageAssets returns how many files it put back. A whole deleted image folder gives more
  // than ten, one missing file gives exactly one, and a complete folder gives zero.
  EXPECT_GT(RestorePageAssets(), 10);
  EXPECT_TRUE(fs::exists(folder.Path() + "image/base.css"));
  EXPECT_TRUE(fs::exists(folder.Path() + "image/image/layout_line3.gif"));
  fs::remove(folder.Path() + "image/weibo.js");
  EXPECT_EQ(RestorePageAssets(), 1);
  EXPECT_EQ(RestorePageAssets(), 0);
}

TEST(ProgramFiles, FolderThatCannotBeWrittenIsSaidPlainly) {
  TempProgramFolder folder;
  EXPECT_TRUE(ProgramFolderWritable());
  // Permission bits do not stop root, so as root the test needs a file system mounted read-only.
  if (::geteuid() == 0) {
    // Root writes anywhere but on a read-only file system.
    const std::string ro = folder.Path() + "ro/";
    fs::create_directories(ro);
    // Where mounting is not allowed, the test is skipped rather than failed.
    if (::mount("tmpfs", ro.c_str(), "tmpfs", 0, "size=4m") != 0) GTEST_SKIP() << "tmpfs cannot be mounted here";
    // The database file is copied in while the tmpfs is still writable, then the mount is
    // remounted read-only.
    fs::copy_file(folder.DbPath(), ro + "news.mdb");
    ASSERT_EQ(::mount("tmpfs", ro.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=4m"), 0);
    SetProgramFolder(ro);
    EXPECT_FALSE(ProgramFolderWritable());
    // Points the program folder back at the temporary folder before detaching the mount.
    SetProgramFolder(folder.Path());
    ::umount2(ro.c_str(), MNT_DETACH);
  } else {
    ::chmod(folder.Path().c_str(), 0555);
    EXPECT_FALSE(ProgramFolderWritable());
    ::chmod(folder.Path().c_str(), 0755);
  }
  // The message is built from whatever path it is given and must contain that path verbatim.
  const std::string text = ReadOnlyFolderText("/opt/newsdesk/");
  EXPECT_NE(text.find("本软件的文件夹不能写入（只读）"_gbk), std::string::npos);
  EXPECT_NE(text.find("/opt/newsdesk/"), std::string::npos);
}

}  // namespace
