// Walking huge result pages: the 360 news engine, the Tieba engine and the Baidu
// microblog engine each read one page of many results served from 127.0.0.1, and the
// search source line reads one HTML result page of as many results. Every result is
// cut and then passed over (no title), so the time is the walk over the page alone.
// Pages of 1,000 to 64,000 results: a walk that grows with the page size
// takes about four times as long for each step; one that grows with its square, 16.
// Run from the build folder: bench/bench_result_page_walk_bench
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "bench/support/bench_database.h"
#include "bench/support/timing.h"
#include "collector/admission/collector_settings.h"
#include "collector/app/collector_state.h"
#include "collector/lines/forum_line.h"
#include "collector/lines/news_line.h"
#include "collector/lines/weibo_line.h"
#include "collector/search/search_results.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/util/ini.h"

namespace fs = std::filesystem;

namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// 360 news: results without a title.
std::string NewsPage(int results) {
  return "<html><body><div id=\"main\"><ul class=\"result res-list\">\n" +
         Repeat("<li class=\"res-list\"><h3><a href=\"http://n1.example/a.html\" target=\"_blank\"></a></h3>"
                "<p class=\"info\"><span class=\"sitename\">新华网</span> <span class=\"posttime\" "
                "title=\"2026-12-12 09:30:00\" >2小时前</span></p><p class=\"content\">苹果公司今天在加州发布</p></li>\n",
                results) +
         "</ul></div></body></html>";
}

// Tieba: posts without a title.
std::string TiebaPage(int results) {
  return "<html><body><div class=\"s_post_list\">\n" +
         Repeat("<div class=\"s_post\"><span class=\"p_title\"><a href=\"/p/100?pid=456#456\" target=\"_blank\"></a>"
                "</span><div class=\"p_content\">楼主说苹果降价了</div> 贴吧：<a href=\"/f?kw=x\"><font "
                "class=\"p_violet\">数码</font></a> 作者：<a>张三</a> <font class=\"p_green\">2026-12-12 10:00</font></div>\n",
                results) +
         "<div class=\"s_post_end\"></div></div></body></html>";
}

// Baidu microblog: posts without text.
std::string WeiboPage(int results) {
  return "<html><body><ol class=\"holder\" id=\"weibo\">\n" +
         Repeat("<li id=\"w1\"><a name=\"weibo_face\" href=\"http://weibo.example/u1\"><img src=\"f.jpg\"></a>"
                "<div class=\"weibo_face\"></div><div class=\"weibo_info\"><span class=\"weibo_rootnick\">张三</span>"
                "<div class=\"m\">5分钟前&nbsp;-&nbsp;新浪微博</div></div></li>\n",
                results) +
         "</ol></body></html>";
}

// A result page of a search source nobody described.
std::string SearchPage(int results) {
  std::string page = "<html><body><div id=\"r\">";
  for (int i = 0; i < results; ++i)
    page += "<div class=\"result\"><h3><a href=\"http://r.example/a/" + std::to_string(i) +
            ".html\">苹果发布新品手机的详细报道第" + std::to_string(i) + "篇</a></h3><p>这是摘要文字。</p>"
            "<span>新华网 3小时前</span></div>\n";
  return page + "</div></body></html>";
}

}  // namespace

int main() {
  setenv("NEWSDESK_PACE", "0", 1);
  const fs::path folder = bench::FreshProgramFolder("result-page-walk-bench");
  SetFixedNow(DateTime::FromParts(2026, 12, 12, 12, 0, 0));

  // What the fake services answer: the page of the current size, whatever the path.
  std::string served;
  httplib::Server server;
  server.Get(".*", [&](const httplib::Request&, httplib::Response& res) { res.set_content(served, "text/html; charset=gbk"); });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread listening([&] { server.listen_after_bind(); });
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  for (const char* tag : {"36NS", "BDTB", "BDWB"}) WriteIniSetting(folder.string(), "hosts", tag, base);

  CollectorSettings settings = CollectorSettings::Defaults();
  settings.programFolder = folder.string();
  settings.days = 15;
  settings.pageCount = 1;
  settings.news = settings.bbs = settings.tieba = settings.weibo = true;
  SetCollectorSettings(settings);
  Collector().paused = false;
  Collector().monitoring = false;

  Connection db((folder / "news.mdb").string());
  const KeywordRow keyword{1, "苹果"_gbk};

  struct Walk {
    const char* name;
    std::function<std::string(int)> page;
    std::function<void()> run;
  };
  TDownLoadThread news;
  TBBSThread forum;
  TWeiboThread weibo;
  const std::vector<Walk> walks = {
      {"360 news engine", NewsPage, [&] { news.Engine360(db, keyword); }},
      {"Tieba engine", TiebaPage, [&] { forum.EngineTieba(db, keyword); }},
      {"Baidu microblog engine", WeiboPage, [&] { weibo.RunEngine(db, TWeiboThread::Baidu(), keyword); }},
      {"search source result list", SearchPage,
       [&] { ReadResultList(served, base + "/s?q=x"); }},
  };
  std::printf("%-28s %8s %10s %10s %10s\n", "walk", "results", "bytes", "wall ms", "cpu ms");
  for (const Walk& w : walks) {
    for (int results : {1000, 4000, 16000, 64000}) {
      served = Utf8ToGbk(w.page(results));
      const bench::Took took = bench::Time(w.run);
      std::printf("%-28s %8d %10zu %10.1f %10.1f\n", w.name, results, served.size(), took.wallMs, took.cpuMs);
    }
  }
  server.stop();
  listening.join();
  fs::remove_all(folder);
  return 0;
}
