// The program folder of an installed copy: the user's data folder, its making
// from the shipped template, and which copy of a shipped program or file is used.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/platform/program_folder.h"
#include "common/platform/user_folder.h"
#include "tests/support/temp_program_folder.h"

namespace fs = std::filesystem;

namespace {
std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
unsigned Mode(const std::string& path) {
  struct stat sb{};
  stat(path.c_str(), &sb);
  return sb.st_mode & 0777;
}

// Sets or clears an environment variable for the life of the object.
struct EnvVar {
  std::string name;
  std::string old;
  bool had;
  EnvVar(const char* n, const char* value) : name(n) {
    const char* o = std::getenv(n);
    had = o != nullptr;
    if (had) old = o;
    if (value) setenv(n, value, 1); else unsetenv(n);
  }
  ~EnvVar() {
    if (had) setenv(name.c_str(), old.c_str(), 1); else unsetenv(name.c_str());
  }
};
}  // namespace

TEST(UserDataFolder, FollowsAnAbsoluteXdgDataHomeElseTheHomeFolder) {
  EnvVar home("HOME", "/home/someone");
  const struct {
    const char* xdg;
    const char* expected;
  } cases[] = {
      {"/data/someone", "/data/someone/newsdesk/"},
      {"/data/someone/", "/data/someone/newsdesk/"},
      {"relative/data", "/home/someone/.local/share/newsdesk/"},  // not absolute: ignored
      {"", "/home/someone/.local/share/newsdesk/"},
      {nullptr, "/home/someone/.local/share/newsdesk/"},
  };
  for (const auto& c : cases) {
    EnvVar xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(UserDataFolder(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(UserFolder, IsMadeFromTheTemplateAndKeepsWhatTheUserHas) {
  TempProgramFolder scratch;
  const std::string shipped = scratch.Path() + "share/";
  fs::create_directories(shipped);
  Write(shipped + "news.mdb", "template database");
  Write(shipped + "news.ini", "template settings");

  // A first start: the missing parents, the folder (private), image/ and both files.
  const std::string fresh = scratch.Path() + "home/.local/share/newsdesk/";
  ASSERT_TRUE(MakeFolderFromTemplate(fresh, shipped));
  EXPECT_EQ(Mode(fresh), 0700u);
  EXPECT_TRUE(fs::is_directory(fresh + "image"));
  EXPECT_EQ(Read(fresh + "news.mdb"), "template database");
  EXPECT_EQ(Read(fresh + "news.ini"), "template settings");
  EXPECT_EQ(Mode(fresh + "news.mdb"), 0600u);

  // A later start (or an upgrade): the user's files stay; only what is missing comes.
  Write(fresh + "news.mdb", "the user's database");
  fs::remove(fresh + "news.ini");
  ASSERT_TRUE(MakeFolderFromTemplate(fresh, shipped));
  EXPECT_EQ(Read(fresh + "news.mdb"), "the user's database");
  EXPECT_EQ(Read(fresh + "news.ini"), "template settings");
  for (const auto& entry : fs::directory_iterator(fresh))
    EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos) << entry.path();

  // No template: the folder is made, the start goes on and reports the missing database.
  EXPECT_FALSE(MakeFolderFromTemplate(scratch.Path() + "other/newsdesk/", scratch.Path() + "none/"));
  EXPECT_TRUE(fs::is_directory(scratch.Path() + "other/newsdesk/image"));
}

TEST(UserFolder, ShippedProgramsAndFilesComeFromTheProgramFolderFirst) {
  TempProgramFolder folder;  // a program folder named by NEWSDESK_HOME, as the tests run
  EXPECT_FALSE(InUserFolder());
  EXPECT_EQ(ProgramFile("gleanery"), ExecutableFolder() + "gleanery");
  EXPECT_EQ(ShippedFile("help/index.htm"), ShippedFolder() + "help/index.htm");
  Write(folder.Path() + "gleanery", "");
  fs::create_directories(folder.Path() + "help");
  Write(folder.Path() + "help/index.htm", "");
  EXPECT_EQ(ProgramFile("gleanery"), folder.Path() + "gleanery");
  EXPECT_EQ(ShippedFile("help/index.htm"), folder.Path() + "help/index.htm");
  EXPECT_TRUE(MakeUserFolder());  // not the user's folder: nothing to make
}
