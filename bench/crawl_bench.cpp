// Crawl throughput: pages per second through CrawlPage on a local site of about
// 1,000 pages at depth 2, and the time ExtractLinks takes on a 300 KB page with
// 2,000 anchors. Run with NEWSDESK_PACE=0 from the build folder:
//   NEWSDESK_PACE=0 bench/bench_crawl_bench [path of a news.mdb to copy]
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "collector/collector_settings.h"
#include "collector/crawl_links.h"
#include "collector/web_line.h"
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

  httplib::Server server;
  std::atomic<int> requests{0};
  server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    ++requests;
    res.set_content(PageFor(req.path), "text/html");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });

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

  server.stop();
  serving.join();
  std::filesystem::remove_all(folder);
  return 0;
}
