// Client start-up: time from starting newsdesk to the overview page built and
// shown (the start-up's last log line, written after the page), median of five
// runs on a news.mdb of 100,000 items; then the resident memory of the client
// and of the collector after one minute.
//
//   bench_client_startup <folder with newsdesk, gleanery, news.mdb, news.ini, image/>
// Run it under a display (xvfb-run) or with QT_QPA_PLATFORM=offscreen.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/core/gbk.h"
#include "common/platform/processes.h"
#include "common/store/connection.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
void Fill(const std::string& db, int items) {
  Connection c(db);
  c.Execute("insert into clstab(cls,iord) values(" + Q("基准"_gbk) + ",1)");
  const int clsid = c.Open("select max(clsid) as m from clstab")["m"].AsInt();
  for (int k = 0; k < 20; ++k)
    c.Execute("insert into keystrings(keyword,clsid,isvalid,source) values(" + Q("关键词"_gbk + std::to_string(k)) +
              "," + std::to_string(clsid) + ",true," + Q("系统内置"_gbk) + ")");
  sqlite3_exec(c.Handle(), "begin", nullptr, nullptr, nullptr);
  for (int i = 0; i < items; ++i)
    c.Execute("insert into newstab(keyid,keyword,title,bt,dtime,nrzy,url,source,zt,newstype,userdefine) values(1," +
              Q("关键词"_gbk + std::to_string(i % 20)) + "," + Q("标题 "_gbk + std::to_string(i)) + "," +
              Q("标题"_gbk + std::to_string(i)) + ",now()-" + std::to_string(i % 14) + "," +
              Q("摘要文字"_gbk) + ",'http://example.com/" + std::to_string(i) + "','example'," +
              std::to_string(i % 3 == 0 ? 0 : 1) + "," + Q("新闻"_gbk) + ",false)");
  sqlite3_exec(c.Handle(), "commit", nullptr, nullptr, nullptr);
}

bool LogHas(const std::string& path, const std::string& label) {
  std::ifstream in(path, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  return all.find(label) != std::string::npos;
}

long RssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

void EndAll(pid_t client) {
  kill(client, SIGKILL);
  waitpid(client, nullptr, 0);
  KillProcessesByName("gleanery");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <dist folder>\n", argv[0]);
    return 2;
  }
  const fs::path dist = fs::absolute(argv[1]);
  const fs::path home = fs::temp_directory_path() / "newsdesk_startup_bench";
  fs::remove_all(home);
  fs::copy(dist, home, fs::copy_options::recursive);
  setenv("NEWSDESK_HOME", home.c_str(), 1);
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  setenv("NEWSDESK_PACE", "0", 0);
  const auto t0 = Clock::now();
  Fill((home / "news.mdb").string(), 100000);
  std::printf("filled 100000 items in %.1f s\n", std::chrono::duration<double>(Clock::now() - t0).count());
  const std::string log = (home / "cust.log").string();
  const std::string last = "启动采集程序:"_gbk;
  std::vector<double> seconds;
  pid_t client = -1;
  for (int run = 0; run < 5; ++run) {
    fs::remove(log);
    const auto start = Clock::now();
    client = fork();
    if (client == 0) {
      execl((home / "newsdesk").c_str(), "newsdesk", nullptr);
      _exit(127);
    }
    while (!LogHas(log, last) && Clock::now() - start < std::chrono::seconds(120))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    std::printf("run %d: %.3f s\n", run + 1, seconds.back());
    if (run < 4) EndAll(client);
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("start-up to overview, median of 5: %.3f s\n", seconds[2]);
  std::this_thread::sleep_for(std::chrono::seconds(60));
  long collector = -1;
  for (const auto& p : ListOwnProcesses()) {
    if (p.name != "gleanery") continue;
    std::printf("collector process %d: %s\n", static_cast<int>(p.pid), p.exePath.c_str());
    if (p.exePath == (home / "gleanery").string()) collector = RssKb(p.pid);
  }
  std::printf("resident memory after one minute: client %ld kB, collector %ld kB\n", RssKb(client), collector);
  EndAll(client);
  fs::remove_all(home);
  return 0;
}
