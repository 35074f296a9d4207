// Crawl throughput: pages per second through CrawlPage on a local site of about
// 1,000 pages at depth 2, and the time ExtractLinks takes on a 300 KB page with
// 2,000 anchors. Run with NEWSDESK_PACE=0 from the build folder:
//   NEWSDESK_PACE=0 bench/bench_crawl_bench [path of a news.mdb to copy]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "collector/admission/collector_settings.h"
#include "collector/crawl/crawl_links.h"
#include "collector/lines/web_line.h"
#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"

namespace {

constexpr int kLists = 30;
constexpr int kArticlesPerList = 33;

std::string Padding() { return "<p>" + std::string(600, '.') + "</p>"; }

// The start page links kLists list pages (narrow titles); each list page links
// kArticlesPerList articles (wide titles).
std::string PageFor(const std::string& path) {
  if (path == "/index.html") {
    std::string s = "<html><body>";
    for (int i = 0; i < kLists; ++i) s += "<a href=\"/list" + std::to_string(i) + ".html\">L" + std::to_string(i) + "</a>\n";
    return s + Padding() + "</body></html>";
  }
  if (path.starts_with("/list")) {
    const std::string n = path.substr(5, path.size() - 10);
    std::string s = "<html><body>";
    for (int i = 0; i < kArticlesPerList; ++i)
      s += "<a href=\"/a" + n + "_" + std::to_string(i) + ".html\">" + Utf8ToGbk("科技创新成果第") + n + "_" +
           std::to_string(i) + Utf8ToGbk("篇报道文章标题") + "</a>\n";
    return s + Padding() + "</body></html>";
  }
  return "<html><body><div>2026-12-01 10:00</div><p>" + Utf8ToGbk("正文提到创新。") + "</p>" + Padding() +
         "</body></html>";
}

// A minimal local web server: one thread, one request per connection.
class SiteServer {
 public:
  SiteServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(fd_, 64);
    thread_ = std::thread([this] { Serve(); });
  }
  ~SiteServer() {
    stopping_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  int Port() const { return port_; }
  std::atomic<int> requests{0};

 private:
  void Serve() {
    while (!stopping_) {
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      const std::size_t a = request.find(' ');
      const std::size_t b = request.find(' ', a + 1);
      const std::string path = a == std::string::npos || b == std::string::npos ? "/" : request.substr(a + 1, b - a - 1);
      ++requests;
      const std::string body = PageFor(path);
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
      for (std::size_t sent = 0; sent < reply.size();) {
        const ssize_t n = write(c, reply.data() + sent, reply.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      close(c);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("NEWSDESK_PACE", "0", 0);
  const std::string shipped = argc > 1 ? argv[1] : "data/news.mdb";
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "crawl_bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(shipped, folder / "news.mdb");
  SetProgramFolder(folder.string() + "/");

  SiteServer server;
  const int port = server.Port();
  std::atomic<int>& requests = server.requests;

  Connection db((folder / "news.mdb").string());
  db.Execute("delete from newstab");
  db.Execute("delete from keystrings");
  db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values(" + Q(Utf8ToGbk("创新")) + ",1,true," +
             Q(Utf8ToGbk("默认")) + ")");
  CollectorSettings settings = CollectorSettings::Defaults();
  settings.days = 30;
  settings.simnum = 98;
  settings.multiKey = Utf8ToGbk("每关键词各采集一次");
  settings.matchMode = Utf8ToGbk("模糊匹配");
  settings.matchScope = Utf8ToGbk("全文匹配");

  WebSource source;
  source.id = 1;
  source.webname = "bench";
  source.website = "http://127.0.0.1:" + std::to_string(port) + "/index.html";
  source.newstype = Utf8ToGbk("新闻");
  source.idepth = 2;
  source.groupname = Utf8ToGbk("默认");

  auto start = std::chrono::steady_clock::now();
  SourceCrawl crawl(db, settings, nullptr, nullptr);
  crawl.Crawl(source);
  const double crawlSeconds = Seconds(start);
  const int stored = db.Open("select count(1) as n from newstab")["n"].AsInt();
  std::printf("CrawlPage depth 2: %d requests, %d items stored, %.2f s, %.1f pages/s\n", requests.load(), stored, crawlSeconds,
              requests.load() / crawlSeconds);

  settings.simnum = 75;
  db.Execute("delete from newstab");
  requests = 0;
  start = std::chrono::steady_clock::now();
  crawl.Crawl(source);
  const double similarSeconds = Seconds(start);
  std::printf("CrawlPage depth 2 with the similar-title scan (simnum 75): %d requests, %.2f s, %.1f pages/s\n",
              requests.load(), similarSeconds, requests.load() / similarSeconds);

  std::string page = "<html><body>";
  for (int i = 0; page.size() < 300 * 1024 || i < 2000; ++i)
    page += "<div class=\"item\"><a href=\"/news/2026/12/" + std::to_string(i) + ".html\" title=\"" +
            Utf8ToGbk("新闻标题") + std::to_string(i) + "\">" + Utf8ToGbk("科技创新新闻标题第") + std::to_string(i) +
            "</a> <span>2026-12-01</span></div>\n";
  page += "</body></html>";
  const int rounds = 20;
  start = std::chrono::steady_clock::now();
  std::size_t links = 0;
  for (int r = 0; r < rounds; ++r) links = ExtractLinks(page, "http://www.example.com/news/index.html").links.size();
  std::printf("ExtractLinks: %zu KB page, %zu links, %.2f ms per call\n", page.size() / 1024, links,
              Seconds(start) * 1000 / rounds);

  std::filesystem::remove_all(folder);
  return 0;
}
