// Two processes on one file: the collector inserting items while the client marks
// them seen and counts; and a writer killed in the middle of its inserts.
// The processes are this test program itself, started with a role in the environment.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "tests/support/temp_program_folder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Starts this program running only the role test, with the role's settings.
pid_t StartRole(const std::string& role, const std::string& db, const std::string& progress, int seconds) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back("STORE_ROLE=" + role);
  env.push_back("STORE_DB=" + db);
  env.push_back("STORE_PROGRESS=" + progress);
  env.push_back("STORE_SECONDS=" + std::to_string(seconds));
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe";
  std::string filter = "--gtest_filter=StoreConcurrencyRole.Run";
  char* argv[] = {exe.data(), filter.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One collected item, appended the way the collection lines store them.
void InsertItem(Connection& db, int n) {
  Recordset rs = db.Open("select id,keyid,keyword,title,dtime,nrzy,url,source,cjdate,nr,zt,newstype,userdefine,bt   "
                         "from newstab where 1=2");
  rs.Append();
  rs.Set("keyword", "苹果"_gbk);
  rs.Set("title", "标题 "_gbk + std::to_string(n));
  rs.Set("bt", "标题 "_gbk + std::to_string(n));
  rs.Set("url", "http://site/" + std::to_string(getpid()) + "/" + std::to_string(n));
  rs.Set("dtime", Value(DateTime::FromParts(2013, 9, 20, 10, 0, 0)));
  rs.Set("newstype", "新闻"_gbk);
  rs.Post();
}

// The body of a started process. Skipped in an ordinary run.
TEST(StoreConcurrencyRole, Run) {
  std::string role = Env("STORE_ROLE");
  if (role.empty()) GTEST_SKIP() << "runs only as a started process";
  Connection db(Env("STORE_DB"));
  auto until = Clock::now() + std::chrono::seconds(std::atoi(Env("STORE_SECONDS").c_str()));
  std::ofstream progress(Env("STORE_PROGRESS"), std::ios::app);
  if (role == "insert" || role == "stream") {
    // Every committed item is written down before the next one starts.
    for (int n = 0; Clock::now() < until; ++n) {
      InsertItem(db, n);
      progress << db.LastInsertId() << "\n" << std::flush;
      db.Execute("update cjzt set lastdt=" + Q(FormatDateTimeFull(DateTime::FromParts(2013, 9, 20))));
    }
  } else if (role == "mark") {
    int rounds = 0;
    while (Clock::now() < until) {
      db.Execute("update newstab set zt=1 where zt=0");
      Recordset rs = db.Open("select id from newstab where zt=0 and dtime>now-15");
      (void)rs.RecordCount();
      db.Scalar("select count(1) as tot from clsnewstab where newstype<>'微博'"_gbk);
      ++rounds;
    }
    progress << rounds << "\n";
  }
}

std::vector<long long> ReadNumbers(const std::string& path) {
  std::vector<long long> out;
  std::ifstream in(path);
  long long v;
  while (in >> v) out.push_back(v);
  return out;
}

TEST(StoreConcurrency, TwoProcessesWriteTheSameFileWithoutLoss) {
  TempProgramFolder folder;
  std::string inserted = folder.Path() + "inserted.txt", marked = folder.Path() + "marked.txt";
  pid_t a = StartRole("insert", folder.DbPath(), inserted, 3);
  pid_t b = StartRole("mark", folder.DbPath(), marked, 3);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(WaitExit(a), 0) << "the inserting process had a failed statement";
  EXPECT_EQ(WaitExit(b), 0) << "the marking process had a failed statement";
  auto ids = ReadNumbers(inserted);
  ASSERT_GT(ids.size(), 10u);
  ASSERT_FALSE(ReadNumbers(marked).empty());
  Connection db(folder.DbPath());
  EXPECT_EQ(std::get<std::int64_t>(db.Scalar("select count(1) from newstab").raw()),
            static_cast<std::int64_t>(ids.size()));
}

TEST(StoreConcurrency, KilledWriterLeavesASoundFileWithEveryCommittedRow) {
  TempProgramFolder folder;
  std::string progress = folder.Path() + "stream.txt";
  pid_t writer = StartRole("stream", folder.DbPath(), progress, 30);
  ASSERT_GT(writer, 0);
  // Let it write for a while, then kill it in the middle of its stream.
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (ReadNumbers(progress).size() < 200 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(writer, SIGKILL);
  WaitExit(writer);
  auto committed = ReadNumbers(progress);
  ASSERT_FALSE(committed.empty());

  Connection db(folder.DbPath());
  EXPECT_EQ(std::get<std::string>(db.Scalar("PRAGMA integrity_check").raw()), "ok");
  std::set<long long> present;
  Recordset rs = db.Open("select id from newstab");
  for (; !rs.Eof(); rs.Next()) present.insert(rs["id"].AsInt64());
  for (long long id : committed) EXPECT_TRUE(present.count(id)) << "lost item " << id;
}

}  // namespace
