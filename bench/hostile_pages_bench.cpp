// Crafted pages and statements that once took time growing with the square of their
// size (or without bound): the time each operation takes on them now. Run from the
// build folder:
//   NEWSDESK_PACE=0 bench/bench_hostile_pages_bench     (work only)
//   NEWSDESK_PACE=1 bench/bench_hostile_pages_bench     (with the product's pauses)
#include <chrono>
#include <cstdio>
#include <string>

#include "client/pages/html_sanitiser.h"
#include "collector/crawl/crawl_article.h"
#include "collector/crawl/crawl_dates.h"
#include "collector/crawl/crawl_links.h"
#include "common/core/gbk.h"
#include "common/store/jet_sql.h"
#include "common/text/markup.h"

namespace {

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

template <typename F>
void Time(const char* what, std::size_t bytes, F f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-58s %9zu bytes %10.1f ms\n", what, bytes, ms);
}

}  // namespace

int main() {
  const std::string scripts = Repeat("<script></script>", 20000) + Repeat("<select></select>", 12000);
  Time("StripSelectScript, 20,000 scripts and 12,000 selects", scripts.size(), [&] { StripSelectScript(scripts); });
  const std::string bigScripts = Repeat("<script>var a=1;</script><p>x</p>", 50000);
  Time("StripSelectScript, 50,000 scripts", bigScripts.size(), [&] { StripSelectScript(bigScripts); });
  const std::string styles = Repeat("<style></style>", 64000);
  Time("CleanScrapedHtml, 64,000 style elements", styles.size(), [&] { CleanScrapedHtml(styles); });
  const std::string unfinished = Repeat("<a x=\">\" ", 50000);
  Time("CleanScrapedHtml, 50,000 tags that never end", unfinished.size(), [&] { CleanScrapedHtml(unfinished); });
  const std::string blanks = "<a href=\"http://a.com/x.html\">" + Repeat("　"_gbk, 300000) + "t</a>";
  Time("ExtractLinks, one anchor of 300,000 full-width blanks", blanks.size(),
       [&] { ExtractLinks(blanks, "http://a.com/"); });
  const std::string anchors = Repeat("<a href=\"/n.html\">" + "新闻"_gbk + "</a>", 20000);
  Time("ExtractLinks, 20,000 anchors (2,000 taken)", anchors.size(), [&] { ExtractLinks(anchors, "http://a.com/"); });
  const std::string tags = Repeat("<b>x</b>", 5000);
  Time("StripTags, 10,000 tags", tags.size(), [&] { StripTags(tags); });
  const std::string stretches = Repeat("<a href=\"x.html\">x</a>" + "短文"_gbk, 20000);
  Time("FindArticle, 20,000 short stretches", stretches.size(), [&] { FindArticle("短"_gbk, stretches); });
  const std::string twos = Repeat("x2", 200000);
  Time("FindDate, 200,000 figures 2 and no date", twos.size(), [&] { FindDate(twos); });
  for (const char* open : {"FORMAT(,''", "datediff('m',dtime,", "instr(2,title,"}) {
    std::string nested = "'x'";
    for (int i = 0; i < 20; ++i) nested = open + nested + ")";
    const std::string sql = "select " + nested + " from newstab";
    std::string label = std::string("TranslateJet, ") + open + " 20 deep";
    Time(label.c_str(), sql.size(), [&] { TranslateJet(sql); });
  }
  return 0;
}
