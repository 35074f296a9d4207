// A polite collector over a long run: the built gleanery at the default pace, for
// 15 minutes (or the seconds given), against a loopback site: five feeds, each on a
// host of its own (127.0.0.2 answers 304 to If-None-Match, 127.0.0.3 answers 304 to
// If-Modified-Since, 127.0.0.4 answers every other request 429 with Retry-After: 120,
// 127.0.0.5 answers after 4 s, 127.0.0.6 answers plainly) and two crawled sites
// (127.0.0.7, 127.0.0.8). Prints the requests per source and per host, the 304s, the
// waits after each 429, the most requests one host had at once, the User-Agent, and
// the CPU time the collector used, overall and in the minutes it only waited, and its
// resident memory at the end of each run (and the peak).
//
// With `restart minutes` above 0 the collector is ended and started again that often,
// as the client does after every change the user makes; the waits and intervals must
// hold across the restarts. With `engines` 1 the news, forum and microblog searches run
// too, every engine on one more loopback host (127.0.0.10) that answers an empty page:
// each keyword search is then counted, and the same address must not come again
// inside the interval.
//
// Run from the build folder (it starts collector/gleanery beside it):
//   bench/bench_polite_collector_bench [seconds=900] [interval minutes=1] [restart minutes=0] [engines=0]
// Hold /tmp/newsdesk-tests.lock while it runs: the client tests end collectors.
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_database.h"
#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/util/ini.h"

namespace {

using Clock = std::chrono::steady_clock;

const Clock::time_point kStart = Clock::now();
double Seconds() { return std::chrono::duration<double>(Clock::now() - kStart).count(); }

struct Hit {
  std::string host, path, target;
  double at = 0;
  int status = 0;
  bool conditional = false;
  std::string agent;
};

std::mutex g_mutex;
std::vector<Hit> g_hits;
std::map<std::string, int> g_inFlight, g_mostInFlight;

std::string RfcDate(std::time_t t) {
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&t));
  return buf;
}

std::string Feed(const std::string& host) {
  const std::time_t now = std::time(nullptr);
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>" << host << "</title>";
  for (int i = 0; i < 3; ++i)
    out << "<item><title>苹果新品发布会第" << i << "场</title><link>http://" << host << "/item" << i
        << ".html</link><pubDate>" << RfcDate(now - 3600 * (i + 1)) << "</pubDate></item>";
  out << "<item><title>苹果旧闻一则</title><link>http://" << host << "/old.html</link><pubDate>"
      << RfcDate(now - 86400 * 60) << "</pubDate></item></channel></rss>";
  return out.str();
}

std::string SiteStart(const std::string& host) {
  std::string out = "<html><head><title>" + host + "</title></head><body><div>";
  for (int i = 0; i < 5; ++i)
    out += "<p><a href=\"/news/a" + std::to_string(i) + ".html\">苹果公司今天发布新的产品第" +
           std::to_string(i) + "篇</a></p>";
  return out + std::string(600, ' ') + "</div></body></html>";
}

std::string Article(int i) {
  std::string text;
  for (int k = 0; k < 20; ++k) text += "苹果公司在发布会上介绍了新的产品和服务，";
  return "<html><body><div><h1>苹果公司今天发布新的产品第" + std::to_string(i) + "篇</h1><p>2026-12-12 10:00</p><p>" +
         text + "</p></div></body></html>";
}

// One host: a server on its own loopback address, answering as `kind` says.
struct Site {
  std::string host, kind;
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::atomic<int> served{0};
};

void Serve(Site& site) {
  site.server.Get(".*", [&site](const httplib::Request& req, httplib::Response& res) {
    const double at = Seconds();
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      const int now = ++g_inFlight[site.host];
      g_mostInFlight[site.host] = std::max(g_mostInFlight[site.host], now);
    }
    const int n = ++site.served;
    const bool conditional = req.has_header("If-None-Match") || req.has_header("If-Modified-Since");
    int status = 200;
    const std::string feedType = "application/rss+xml; charset=UTF-8";
    if (site.kind == "etag") {
      res.set_header("ETag", "\"v1\"");
      if (req.get_header_value("If-None-Match") == "\"v1\"") status = 304;
      else res.set_content(Feed(site.host), feedType);
    } else if (site.kind == "lastmod") {
      const std::string stamp = "Sat, 12 Dec 2026 08:00:00 GMT";
      res.set_header("Last-Modified", stamp);
      if (req.get_header_value("If-Modified-Since") == stamp) status = 304;
      else res.set_content(Feed(site.host), feedType);
    } else if (site.kind == "429") {
      if (n % 2 == 1) {
        status = 429;
        res.set_header("Retry-After", "120");
        res.set_content("slow down", "text/plain");
      } else {
        res.set_content(Feed(site.host), feedType);
      }
    } else if (site.kind == "slow") {
      std::this_thread::sleep_for(std::chrono::seconds(4));
      res.set_content(Feed(site.host), feedType);
    } else if (site.kind == "feed") {
      res.set_content(Feed(site.host), feedType);
    } else if (site.kind == "engine") {
      res.set_content("<html><body>没有找到相关结果</body></html>", "text/html; charset=UTF-8");
    } else if (req.path == "/") {
      res.set_content(SiteStart(site.host), "text/html; charset=UTF-8");
    } else if (req.path.rfind("/news/a", 0) == 0) {
      res.set_content(Article(req.path[7] - '0'), "text/html; charset=UTF-8");
    } else {
      status = 404;
    }
    res.status = status;
    std::lock_guard<std::mutex> lock(g_mutex);
    --g_inFlight[site.host];
    g_hits.push_back({site.host, req.path, req.target, at, status, conditional, req.get_header_value("User-Agent")});
  });
  site.port = site.server.bind_to_any_port(site.host);
  site.thread = std::thread([&site] { site.server.listen_after_bind(); });
}

// User and system CPU time of a process in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = all.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(all.substr(close + 2));
  std::string f;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i)
    if (i == 14 || i == 15) ticks += std::stod(f);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A line of /proc/<pid>/status in kB ("VmRSS", "VmHWM"); 0 when not found.
long StatusKb(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, key.size() + 1, key + ":") == 0) return std::atol(line.c_str() + key.size() + 1);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 900;
  const int interval = argc > 2 ? std::atoi(argv[2]) : 1;
  const int restartMinutes = argc > 3 ? std::atoi(argv[3]) : 0;
  const bool engines = argc > 4 && std::atoi(argv[4]) != 0;
  const std::string exe = ExecutablePath();
  const std::string gleanery = exe.substr(0, exe.find_last_of('/')) + "/../collector/gleanery";
  const std::string folder = bench::FreshProgramFolder("newsdesk-polite-bench") + "/";

  std::vector<std::unique_ptr<Site>> sites;
  const std::vector<std::pair<std::string, std::string>> plan = {
      {"127.0.0.2", "etag"}, {"127.0.0.3", "lastmod"}, {"127.0.0.4", "429"}, {"127.0.0.5", "slow"},
      {"127.0.0.6", "feed"}, {"127.0.0.7", "site"},    {"127.0.0.8", "site"}};
  std::vector<std::pair<std::string, std::string>> hosts = plan;
  if (engines) hosts.push_back({"127.0.0.10", "engine"});
  for (const auto& [host, kind] : hosts) {
    sites.push_back(std::make_unique<Site>());
    sites.back()->host = host;
    sites.back()->kind = kind;
    Serve(*sites.back());
    if (sites.back()->port <= 0) {
      std::fprintf(stderr, "cannot listen on %s\n", host.c_str());
      return 1;
    }
  }
  {
    Connection db(folder + "news.mdb");
    const std::string lines = engines ? "news=true, blog=true, bbs=true, tieba=true, weibo=true"
                                      : "news=false, blog=false, bbs=false, tieba=false, weibo=false";
    db.Execute("update sysset set " + lines + ", wbuser='', wbpwd='', days=30, cjjg=" + std::to_string(interval));
    db.Execute("update searchsource set isvalid=false");
    db.Execute("delete from websource");
    db.Execute("delete from orderpage");
    if (!db.Scalar("select clsid from clstab").isInteger()) db.Execute("insert into clstab(cls,iord) values('c',1)");
    const Value cls = db.Scalar("select clsid from clstab");
    db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values(" + Q("苹果"_gbk) + "," +
               std::to_string(std::get<std::int64_t>(cls.raw())) + ",true," + Q("系统内置,默认"_gbk) + ")");
    // With the engines, one search source too, on the host that answers 304 to its ETag.
    if (engines)
      for (const auto& s : sites)
        if (s->kind == "etag")
          db.Execute("insert into searchsource(webname,searchurl,kwcode,newstype,isvalid) values('search-etag'," +
                     Q("http://" + s->host + ":" + std::to_string(s->port) + "/search?q={keyword}") + ",'UTF-8'," +
                     Q("新闻"_gbk) + ",true)");
    for (const auto& s : sites)
      if (s->kind != "engine")
        db.Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values(" +
                 Q(s->host + "-" + s->kind) + "," + Q("http://" + s->host + ":" + std::to_string(s->port) + "/") +
                 "," + Q("新闻"_gbk) + ",1," + Q("默认"_gbk) + ",true)");
  }
  // Every outside service on a closed loopback port: nothing leaves the machine.
  std::string engineSite;
  for (const auto& s : sites)
    if (s->kind == "engine") engineSite = "http://" + s->host + ":" + std::to_string(s->port);
  for (const char* tag : {"36NS", "BDNS", "PGNS", "SOBA", "SINABLOG", "SOGOUBLOG", "TYBBS", "BDTB", "ZOSO", "BINNS",
                          "BDWB", "PGWB", "ZOSOWB", "TICKER", "STOCKTICKER", "HQ"})
    WriteIniSetting(folder, "hosts", tag, engineSite.empty() ? "http://127.0.0.9:9" : engineSite);

  auto startCollector = [&] {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("NEWSDESK_HOME", folder.c_str(), 1);
      unsetenv("NEWSDESK_PACE");
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      execl(gleanery.c_str(), gleanery.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  };
  pid_t child = startCollector();
  std::printf("collector %d, interval %d min, default pace, %d s", child, interval, seconds);
  if (restartMinutes > 0) std::printf(", restarted every %d min", restartMinutes);
  if (engines) std::printf(", engine searches on");
  std::printf("\n");
  std::fflush(stdout);

  // CPU per ten seconds, to tell the slices in which the collector only waited; the
  // CPU of the collectors ended by a restart is added to the running one's.
  constexpr int kSlice = 10;
  std::vector<double> cpuPerSlice;
  std::vector<double> restarts;
  double lastCpu = 0, endedCpu = 0;
  // Memory: the resident size at the end of each collector's run and its peak.
  std::vector<std::pair<long, long>> runMemory;
  long lastRss = 0, lastPeak = 0;
  for (int slice = 0; slice * kSlice < seconds; ++slice) {
    std::this_thread::sleep_for(std::chrono::seconds(std::min(kSlice, seconds - slice * kSlice)));
    lastRss = StatusKb(child, "VmRSS");
    lastPeak = StatusKb(child, "VmHWM");
    if (restartMinutes > 0 && (slice + 1) % (restartMinutes * 6) == 0 && (slice + 1) * kSlice < seconds) {
      runMemory.push_back({lastRss, lastPeak});
      endedCpu += CpuSeconds(child);
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      restarts.push_back(Seconds());
      child = startCollector();
    }
    const double cpu = endedCpu + CpuSeconds(child);
    cpuPerSlice.push_back(cpu - lastCpu);
    lastCpu = cpu;
    if ((slice + 1) % 6 == 0) {
      std::lock_guard<std::mutex> lock(g_mutex);
      std::printf("minute %d: %zu requests so far, CPU %.2f s, resident %ld kB (peak %ld kB)\n", (slice + 1) / 6,
                  g_hits.size(), cpu, lastRss, lastPeak);
      std::fflush(stdout);
    }
  }
  const double totalCpu = endedCpu + CpuSeconds(child);
  runMemory.push_back({lastRss, lastPeak});
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  std::printf("restarts: %zu\n", restarts.size());
  std::printf("memory at the end of each run, resident / peak (kB):");
  for (const auto& [rss, peak] : runMemory) std::printf(" %ld/%ld", rss, peak);
  std::printf("\n");
  auto restartBetween = [&](double from, double to) {
    return std::any_of(restarts.begin(), restarts.end(), [&](double r) { return r > from && r < to; });
  };
  for (auto& s : sites) {
    s->server.stop();
    s->thread.join();
  }

  std::lock_guard<std::mutex> lock(g_mutex);
  std::printf("\nrequests per host (most at once):\n");
  std::map<std::string, int> perHost, startPages, notModified;
  for (const Hit& h : g_hits) {
    ++perHost[h.host];
    if (h.path == "/") ++startPages[h.host];
    if (h.status == 304) ++notModified[h.host];
  }
  for (const auto& s : sites)
    std::printf("  %-10s %-8s %4d requests, %3d of the source's address, %3d answered 304, at once at most %d\n",
                s->host.c_str(), s->kind.c_str(), perHost[s->host], startPages[s->host], notModified[s->host],
                g_mostInFlight[s->host]);

  std::printf("\nthe source's address, shortest time between two requests (interval %d s):\n", interval * 60);
  bool allInside = true;
  for (const auto& s : sites) {
    double last = -1, shortest = -1;
    for (const Hit& h : g_hits) {
      if (h.host != s->host || h.path != "/") continue;
      if (last >= 0 && (shortest < 0 || h.at - last < shortest)) shortest = h.at - last;
      last = h.at;
    }
    if (shortest >= 0 && shortest < interval * 60) allInside = false;
    std::printf("  %-10s %s\n", s->host.c_str(), shortest < 0 ? "one request" : (std::to_string(shortest) + " s").c_str());
  }
  std::printf("  no source more often than its interval: %s\n", allInside ? "yes" : "NO");

  std::printf("\nwaits after 429 with Retry-After: 120:\n");
  bool honoured = true;
  for (std::size_t i = 0; i < g_hits.size(); ++i) {
    if (g_hits[i].status != 429) continue;
    double next = -1;
    for (std::size_t j = i + 1; j < g_hits.size() && next < 0; ++j)
      if (g_hits[j].host == g_hits[i].host) next = g_hits[j].at;
    if (next < 0) {
      std::printf("  429 at %.0f s: no later request\n", g_hits[i].at);
    } else {
      std::printf("  429 at %.0f s: next request %.0f s later%s\n", g_hits[i].at, next - g_hits[i].at,
                  restartBetween(g_hits[i].at, next) ? " (the collector restarted in between)" : "");
      honoured = honoured && next - g_hits[i].at >= 119.5;
    }
  }
  std::printf("  every Retry-After honoured: %s\n", honoured ? "yes" : "NO");

  if (engines) {
    // Each keyword search is one address (engine, keyword, page); none may come again
    // inside the interval, restarts or not.
    std::map<std::string, std::vector<double>> byAddress;
    for (const Hit& h : g_hits)
      if (h.host == "127.0.0.10") byAddress[h.target].push_back(h.at);
    double shortest = -1;
    std::string shortestAddress;
    bool acrossRestart = false;
    for (const auto& [address, times] : byAddress)
      for (std::size_t i = 1; i < times.size(); ++i)
        if (shortest < 0 || times[i] - times[i - 1] < shortest) {
          shortest = times[i] - times[i - 1];
          shortestAddress = address;
          acrossRestart = restartBetween(times[i - 1], times[i]);
        }
    std::printf("\nengine searches (127.0.0.10): %d requests, %zu addresses\n", perHost["127.0.0.10"], byAddress.size());
    std::map<std::string, int> perPath;
    for (const Hit& h : g_hits)
      if (h.host == "127.0.0.10") ++perPath[h.path];
    for (const auto& [path, n] : perPath) std::printf("  %-24s %4d\n", path.c_str(), n);
    if (shortest < 0)
      std::printf("  no address asked twice\n");
    else
      std::printf("  shortest time between two requests of one address: %.1f s%s (%s)\n", shortest,
                  acrossRestart ? ", across a restart" : "", shortestAddress.substr(0, 60).c_str());
    std::printf("  no keyword search more often than the interval: %s\n",
                shortest < 0 || shortest >= interval * 60 ? "yes" : "NO");
    int searches = 0, searches304 = 0, conditional = 0;
    for (const Hit& h : g_hits)
      if (h.path == "/search" && h.host == "127.0.0.2") {
        ++searches;
        conditional += h.conditional ? 1 : 0;
        searches304 += h.status == 304 ? 1 : 0;
      }
    std::printf("search source (127.0.0.2/search): %d requests, %d conditional, %d answered 304\n", searches,
                conditional, searches304);
  }

  std::map<std::string, int> agents;
  for (const Hit& h : g_hits) ++agents[h.agent];
  std::printf("\nUser-Agent:\n");
  for (const auto& [agent, n] : agents) std::printf("  %4d  %s\n", n, agent.c_str());

  // A waiting slice: no request arrived in it, nor in the slice before (a pass ends
  // with its last request).
  std::vector<bool> busy(cpuPerSlice.size() + 1, false);
  for (const Hit& h : g_hits) {
    const std::size_t m = static_cast<std::size_t>(h.at / kSlice);
    if (m < busy.size()) busy[m] = true;
  }
  double waitingCpu = 0;
  int waitingSlices = 0;
  for (std::size_t m = 1; m < cpuPerSlice.size(); ++m)
    if (!busy[m] && !busy[m - 1]) {
      waitingCpu += cpuPerSlice[m];
      ++waitingSlices;
    }
  std::printf("\nCPU: %.2f s in %d s (%.3f%% of a core)", totalCpu, seconds, 100.0 * totalCpu / seconds);
  if (waitingSlices > 0)
    std::printf("; in the %d s without a request %.3f%% of a core", waitingSlices * kSlice,
                100.0 * waitingCpu / (kSlice * waitingSlices));
  std::printf("\n");
  return 0;
}
