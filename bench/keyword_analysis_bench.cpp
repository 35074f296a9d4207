// Opening the keyword analysis window on the 1,000,000-item database of the store
// benchmark (bench_store_bench fills /tmp/newsdesk-bench-1m.mdb once): the ranking
// over 30 days and the 31 day queries of the top keyword's chart. Median of several runs.
//
//   bench_keyword_analysis_bench [filled news.mdb]
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "client/dialogs/keyword_analysis_window.h"
#include "client/dialogs/keyword_analysis.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::string filled = argc > 1 ? argv[1] : "/tmp/newsdesk-bench-1m.mdb";
  if (!std::filesystem::exists(filled)) {
    std::fprintf(stderr, "%s is missing: run bench_store_bench first\n", filled.c_str());
    return 1;
  }
  Connection db(filled);
  // The benchmark's items are spread over the 30 days before this moment.
  SetFixedNow(DateTime::FromParts(2026, 12, 1, 12, 0, 0));
  std::vector<double> open, ranking, chart;
  for (int run = 0; run < 5; ++run) {
    auto a = std::chrono::steady_clock::now();
    TfrmKeyAns window(db, 30);
    auto b = std::chrono::steady_clock::now();
    open.push_back(std::chrono::duration<double, std::milli>(b - a).count());
    auto rows = RankKeywords(db, Now().DateOnly().AddDays(-30), Now(), kRankingDefaultOrder);
    auto c = std::chrono::steady_clock::now();
    ranking.push_back(std::chrono::duration<double, std::milli>(c - b).count());
    if (!rows.empty()) KeywordTrend(db, rows.front().keyword, Now().DateOnly().AddDays(-30), Now());
    chart.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - c).count());
  }
  std::sort(open.begin(), open.end());
  std::sort(chart.begin(), chart.end());
  std::sort(ranking.begin(), ranking.end());
  std::printf("open window (ranking + chart of the top keyword, 31 days): median %.1f ms\n", open[open.size() / 2]);
  std::printf("ranking alone (30 days):                                   median %.1f ms\n", ranking[ranking.size() / 2]);
  std::printf("chart alone (31 day queries):                              median %.1f ms\n", chart[chart.size() / 2]);
  return 0;
}
