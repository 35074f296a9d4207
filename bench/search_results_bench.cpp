// Search source answers through reading and admission: a 50-result HTML result page
// (GBK, relative ages and written dates) and a 50-entry search feed (RSS 2.0, UTF-8),
// each read and offered to admission as the search source line does, against 5,000
// stored titles of the keyword and 100,000 of others, simnum 75, no pauses.
// Reports results per second for reading alone and for reading with admission.
// Run: NEWSDESK_PACE=0 bench_search_results_bench [rounds]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/stored_titles.h"
#include "collector/admission/admission.h"
#include "collector/search/search_answer.h"
#include "collector/search/search_admission.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"

namespace fs = std::filesystem;

namespace {

constexpr int kResults = 50;

// A title different for every round and result, and unlike the others (words drawn
// from a pool by a hash), so each one goes the whole way to the insert.
std::string Title(int round, int i) {
  static const char* const words[] = {"山川", "河流", "天空", "海洋", "森林", "草原", "沙漠", "雪山", "湖泊", "星辰",
                                      "城市", "乡村", "工厂", "学校", "医院", "银行", "市场", "港口", "机场", "车站",
                                      "电影", "音乐", "书籍", "绘画", "体育", "足球", "篮球", "网球", "游泳", "跑步",
                                      "经济", "金融", "股票", "债券", "汇率", "利率", "通胀", "就业", "贸易", "投资"};
  const unsigned n = static_cast<unsigned>(round * kResults + i);
  std::string t = "苹果";
  for (unsigned k = 0; k < 8; ++k) t += words[(n * 2654435761u + k * 40503u + (n >> 3) * k * 97u) % 40];
  return t + std::to_string(n);
}

std::string HtmlPage(int round) {
  std::string page = "<html><head><meta charset=\"gbk\"><title>苹果 搜索</title></head><body><div id=\"nav\">"
                     "<a href=\"http://s.example/\">首页</a> <a href=\"http://s.example/news\">新闻</a></div><div id=\"r\">";
  for (int i = 0; i < kResults; ++i) {
    page += "<div class=\"result\"><h3><a href=\"http://r" + std::to_string(round) + ".example/a/" + std::to_string(i) +
            ".html\" target=\"_blank\">" + Title(round, i) + "</a></h3><p class=\"summary\">这是第" + std::to_string(i) +
            "条结果的摘要文字，说明了新闻的大致内容，足够长以便读取。</p><span class=\"info\">新华网&nbsp;" +
            (i % 2 ? std::to_string(1 + i % 9) + "小时前" : "2026年12月1" + std::to_string(i % 2) + "日 08:30") +
            "</span> <a href=\"http://cache.example/?u=" + std::to_string(i) + "\">快照</a></div>\n";
  }
  page += "</div><div id=\"page\"><a href=\"http://s.example/s?p=2\">2</a> <a href=\"http://s.example/s?p=2\">下一页</a></div>"
          "<div id=\"foot\"><a href=\"http://s.example/about.html\">关于我们</a> &copy; 2026</div></body></html>";
  return Utf8ToGbk(page);
}

std::string Feed(int round) {
  std::string feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>苹果</title>"
                     "<link>http://f.example/</link><description>search</description>";
  for (int i = 0; i < kResults; ++i)
    feed += "<item><title>" + Title(round + 1000, i) + "</title><link>http://f" + std::to_string(round) + ".example/" +
            std::to_string(i) + ".html</link><description>这是第" + std::to_string(i) +
            "条的摘要。</description><pubDate>Sat, 12 Dec 2026 0" + std::to_string(i % 10) + ":30:00 +0800</pubDate></item>";
  return feed + "</channel></rss>";
}

void Fill(sqlite3* db) {
  bench::StoredTitles stored(db);
  for (int n = 0; n < 105000; ++n) {
    const bool mine = n < 5000;
    stored.Add(mine ? 1 : 2, mine ? "苹果" : "其他" + std::to_string(n % 50),
               (mine ? "苹果市场发布消息" : "其他城市科技报道") + std::to_string(n), "2026-12-11 10:00:00",
               "http://stored.example/" + std::to_string(n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  const fs::path folder = bench::FreshProgramFolder("search-results-bench");
  SetFixedNow(DateTime::FromParts(2026, 12, 12, 12, 0, 0));

  Connection db((folder / "news.mdb").string());
  db.Execute("delete from newstab");
  Fill(db.Handle());

  CollectorSettings settings = CollectorSettings::Defaults();
  settings.simnum = 75;
  settings.days = 15;
  const KeywordRow keyword{1, "苹果"_gbk};
  SearchSource source;
  source.webname = "基准"_gbk;
  source.newstype = "新闻"_gbk;

  struct Kind {
    const char* name;
    std::vector<std::string> bodies;
    const char* contentType;
  } kinds[] = {{"HTML result page (GBK)", {}, "text/html; charset=gbk"},
               {"search feed (RSS 2.0)", {}, "application/rss+xml; charset=utf-8"}};
  for (int r = 0; r < rounds; ++r) {
    kinds[0].bodies.push_back(HtmlPage(r));
    kinds[1].bodies.push_back(Feed(r));
  }
  for (const Kind& kind : kinds) {
    std::size_t read = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (const std::string& body : kind.bodies)
      read += ReadSearchAnswer(body, kind.contentType, "http://s.example/s?q=x").results.size();
    const double readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    int stored = 0;
    t0 = std::chrono::steady_clock::now();
    for (const std::string& body : kind.bodies) {
      const SearchAnswer answer = ReadSearchAnswer(body, kind.contentType, "http://s.example/s?q=x");
      stored += AdmitSearchResults(db, settings, source, keyword, answer.results);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: %zu results read in %.3f s (%.0f per second); read and admitted (%d stored) in %.2f s: %.1f results per second\n",
                kind.name, read, readSeconds, read / readSeconds, stored, seconds, read / seconds);
  }
  fs::remove_all(folder);
  return 0;
}
