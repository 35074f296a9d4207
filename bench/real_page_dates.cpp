// Which date an article page is stored with, on the real Chinese article pages of
// shared/fixtures/real/pages (publication times in truth.tsv): for each rule tried,
// the pages with the right day and the right minute. The date the page's text shows
// (FindDate) and the time its metadata states (StatedPublicationTime) are read as the
// crawl reads them; the rules combine the two. Local time is China's (UTC+8).
//   bench/bench_real_page_dates FOLDER   (the folder of truth.tsv, e.g. ../shared/fixtures/real/pages
//                                         of the source tree)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "collector/crawl/crawl_dates.h"
#include "collector/crawl/crawl_fetch.h"
#include "collector/crawl/crawl_links.h"
#include "collector/crawl/crawl_stated_time.h"
#include "common/core/datetime.h"
#include "common/net/fetch.h"
#include "common/platform/clock.h"
#include "common/text/markup.h"
#include "common/text/stated_time.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t p; (p = text.find(from)) != std::string::npos;) text.replace(p, from.size(), to);
  return text;
}

struct Page {
  std::string code;
  DateTime truth;
  bool truthHasTime = false;
  std::string textDate;
  std::optional<DateTime> stated;
};

using Rule = std::function<std::string(const Page&)>;

std::string Stated(const Page& p) { return p.stated ? FormatDateTimeFull(*p.stated) : p.textDate; }

// The text's date when it lies within `days` of the stated time, else the stated time.
Rule TextNear(double days) {
  return [days](const Page& p) -> std::string {
    DateTime shown;
    if (!p.stated) return p.textDate;
    if (!ParseDateTime(p.textDate, shown) || std::fabs(shown.days - p.stated->days) > days) return Stated(p);
    return p.textDate;
  };
}

void Score(const char* name, const std::vector<Page>& pages, const Rule& rule) {
  int day = 0, minute = 0, withMinute = 0;
  std::string wrong;
  for (const Page& p : pages) {
    DateTime got;
    const std::string date = rule(p);
    const bool parsed = ParseDateTime(date, got);
    const std::string g = parsed ? FormatDateTimeFull(got) : "";
    const std::string w = FormatDateTimeFull(p.truth);
    const bool rightDay = parsed && g.substr(0, 10) == w.substr(0, 10);
    const bool rightMinute = rightDay && g.substr(11, 5) == w.substr(11, 5);
    day += rightDay;
    withMinute += p.truthHasTime;
    minute += p.truthHasTime && rightMinute;
    if (!rightDay || (p.truthHasTime && !rightMinute)) wrong += " " + p.code;
  }
  std::printf("%-58s day %2d/%zu  minute %2d/%d  wrong:%s\n", name, day, pages.size(), minute, withMinute,
              wrong.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TZ", "CST-8", 1);
  tzset();
  setenv("NEWSDESK_PACE", "0", 1);
  SetFixedNow(DateTime::FromParts(2026, 12, 12, 12, 0, 0));
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER-OF-TRUTH.TSV\n", argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  std::stringstream truth(ReadFile(dir + "truth.tsv"));
  std::vector<Page> pages;
  std::string line;
  std::getline(truth, line);
  while (std::getline(truth, line)) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    for (std::string c; std::getline(ss, c, '\t');) cells.push_back(c);
    if (cells.size() < 2 || !cells[0].starts_with("b")) continue;
    const std::string written = Replace(Replace(Replace(cells[1], "年", "-"), "月", "-"), "日", "");
    const std::optional<DateTime> t = ParseStatedTime(written);
    if (!t) continue;
    const std::string text = Utf8OrRaw(ReadFile(dir + cells[0]));
    Page p{cells[0].substr(0, 3), *t, written.find(':') != std::string::npos,
           FindDate(StripTagsNbsp(StripSelectScript(CutToBody(text))), 0), StatedPublicationTime(text)};
    std::printf("%s truth %-19s text %-19s stated %s\n", p.code.c_str(), FormatDateTimeFull(p.truth).c_str(),
                p.textDate.c_str(), p.stated ? FormatDateTimeFull(*p.stated).c_str() : "-");
    pages.push_back(std::move(p));
  }
  if (pages.empty()) {
    std::fprintf(stderr, "no pages under %s\n", dir.c_str());
    return 1;
  }
  std::printf("\n");
  Score("text only (the crawl before)", pages, [](const Page& p) { return p.textDate; });
  Score("metadata when stated, else text", pages, Stated);
  Score("text when within 12 hours of the metadata, else metadata", pages, TextNear(0.5));
  Score("text when within a day of the metadata, else metadata", pages, TextNear(1.0));
  Score("text when within two days of the metadata, else metadata", pages, TextNear(2.0));
  Score("ArticleDate (a day; a day-only text gives way on its day)", pages,
        [](const Page& p) { return ArticleDate(p.textDate, p.stated); });
  return 0;
}
