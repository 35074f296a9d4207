// Own processes: listing, killing by executable name, detached start; the single-instance lock.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/platform/processes.h"
#include "common/platform/program_folder.h"
#include "common/platform/single_instance.h"
#include "tests/support/temp_program_folder.h"

namespace {

bool Runs(pid_t pid, const std::string& name) {
  for (const auto& p : ListOwnProcesses())
    if (p.pid == pid) return p.name == name;
  return false;
}

bool WaitFor(const std::function<bool()>& condition) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(PlatformProcesses, KillsOwnProcessesByExecutableName) {
  TempProgramFolder folder;
  // A copy of sleep under a name of our own, so only our processes match.
  std::string copy = folder.Path() + "gleanery-test-sleeper";
  std::filesystem::copy_file("/bin/sleep", copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  pid_t child = fork();
  if (child == 0) {
    execl(copy.c_str(), copy.c_str(), "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(WaitFor([&] { return Runs(child, "gleanery-test-sleeper"); }));
  auto self = ListOwnProcesses();
  EXPECT_TRUE(std::any_of(self.begin(), self.end(), [](const ProcessInfo& p) { return p.pid == getpid(); }));

  EXPECT_EQ(KillProcessesByName("no-such-program-name"), 0);
  EXPECT_EQ(KillProcessesByName("gleanery-test-sleeper"), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// The body of a started copy of this test program under a name of its own:
// ending every process of its own name must spare itself. Skipped in an ordinary run.
TEST(PlatformProcessesRole, SparesTheCaller) {
  if (!getenv("SPARE_SELF_ROLE")) GTEST_SKIP() << "runs only as a started process";
  std::string own = std::filesystem::path(ExecutablePath()).filename();
  EXPECT_EQ(KillProcessesByName(own), 0);
}

TEST(PlatformProcesses, TheCallerIsSparedByDefault) {
  // A link to this program under a name no other running process has, so that
  // parallel runs of this program are never matched.
  TempProgramFolder folder;
  std::string link = folder.Path() + "spare-self-" + std::to_string(getpid());
  std::error_code linked;
  std::filesystem::create_hard_link(ExecutablePath(), link, linked);
  if (linked) std::filesystem::copy_file(ExecutablePath(), link);  // another file system
  pid_t child = fork();
  if (child == 0) {
    setenv("SPARE_SELF_ROLE", "1", 1);
    execl(link.c_str(), link.c_str(), "--gtest_filter=PlatformProcessesRole.SparesTheCaller",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Two copies of the product on one machine, each with its collector: ending the
// collector of one program folder spares the other's. A collector belongs to the
// folder of its NEWSDESK_HOME, else to the folder of its executable.
TEST(PlatformProcesses, EndsOnlyTheCollectorOfItsOwnProgramFolder) {
  TempProgramFolder first;
  TempProgramFolder second;
  for (const TempProgramFolder* f : {&first, &second}) {
    std::filesystem::copy_file("/bin/sleep", f->Path() + "gleanery");
    std::filesystem::permissions(f->Path() + "gleanery", std::filesystem::perms::owner_all);
  }
  auto start = [](const std::string& exe, const char* home) {
    pid_t child = fork();
    if (child == 0) {
      if (home) setenv("NEWSDESK_HOME", home, 1);
      else unsetenv("NEWSDESK_HOME");
      execl(exe.c_str(), exe.c_str(), "60", static_cast<char*>(nullptr));
      _exit(127);
    }
    return child;
  };
  const pid_t ofFirst = start(first.Path() + "gleanery", nullptr);               // its executable's folder
  const pid_t ofSecond = start(second.Path() + "gleanery", nullptr);
  const pid_t homedSecond = start(first.Path() + "gleanery", second.Path().c_str());  // NEWSDESK_HOME wins
  for (pid_t p : {ofFirst, ofSecond, homedSecond}) ASSERT_TRUE(WaitFor([&] { return Runs(p, "gleanery"); }));
  EXPECT_EQ(ProgramFolderOf(homedSecond, first.Path() + "gleanery"), std::filesystem::canonical(second.Path()).string() + "/");

  EXPECT_EQ(KillProgramOfFolder("gleanery", first.Path()), 1);
  int status = 0;
  waitpid(ofFirst, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(Runs(ofSecond, "gleanery"));
  EXPECT_TRUE(Runs(homedSecond, "gleanery"));

  EXPECT_EQ(KillProgramOfFolder("gleanery", second.Path()), 2);
  for (pid_t p : {ofSecond, homedSecond}) {
    waitpid(p, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
  }
}

TEST(PlatformProcesses, StartDetachedRunsWithoutWaiting) {
  TempProgramFolder folder;
  std::string marker = folder.Path() + "started";
  EXPECT_TRUE(StartDetached("/bin/sh", {"-c", "touch '" + marker + "'"}));
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(marker); }));
  EXPECT_FALSE(StartDetached(folder.Path() + "no-such-program"));
  // Nothing is left for us to reap.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(PlatformSingleInstance, SecondLockIsRefusedUntilTheFirstEndsAndNoFileStays) {
  const std::string name = "hkOneCopy-test-" + std::to_string(getpid());
  const std::string path = SingleInstanceLock::Folder() + "/" + name;
  {
    SingleInstanceLock first(name);
    EXPECT_TRUE(first.Acquired());
    EXPECT_TRUE(std::filesystem::exists(path));
    SingleInstanceLock second(name);
    EXPECT_FALSE(second.Acquired());
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  SingleInstanceLock again(name);
  EXPECT_TRUE(again.Acquired());
  again.Release();
  EXPECT_FALSE(std::filesystem::exists(path));
  // A refused lock leaves the holder's file alone.
  SingleInstanceLock holder(name);
  { SingleInstanceLock refused(name); }
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
