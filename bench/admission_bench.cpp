// Admission throughput: candidates per second through the whole of AdmitCandidate
// (duplicate statement, the recent-title walk over 5,000 stored titles of the
// keyword, the insert) in a newstab that also holds 200,000 rows of other keywords,
// simnum 75, no pauses. Run: NEWSDESK_PACE=0 bench_admission_bench [candidates]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_database.h"
#include "bench/support/stored_titles.h"
#include "bench/support/timing.h"
#include "collector/admission/admission.h"
#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/text/markup.h"

namespace fs = std::filesystem;

namespace {

// A stored title of about 40 bytes, different for every n.
std::string Title(const char* stem, int n) {
  static const char* const words[] = {"市场", "发布", "消息", "价格", "政策", "企业", "城市", "科技", "新闻", "报道"};
  std::string t = stem;
  for (int k = n, i = 0; i < 6; ++i, k /= 10) t += words[k % 10];
  return t + std::to_string(n);
}

// A candidate's title: eight words drawn at random from a list of its own, so that
// no candidate is like a stored title or like an earlier candidate, and each walks
// all 5,000 recent titles (the costly case: an item that is new).
std::string CandidateTitle(int n) {
  static const char* const words[] = {"山川", "河流", "天空", "海洋", "森林", "草原", "沙漠", "雪山", "湖泊", "星辰",
                                      "春风", "夏雨", "秋月", "冬雪", "朝霞", "晚霞", "云海", "瀑布", "峡谷", "平原",
                                      "岛屿", "半岛", "海湾", "港口", "灯塔", "桥梁", "隧道", "铁路", "公路", "机场",
                                      "花园", "果园", "茶园", "竹林", "松树", "柳树", "梅花", "兰花", "菊花", "荷花"};
  std::mt19937 pick(static_cast<unsigned>(n));
  std::string t = "候选";
  for (int i = 0; i < 8; ++i) t += words[pick() % 40];
  return t + std::to_string(n);
}

void Fill(sqlite3* db) {
  bench::StoredTitles stored(db);
  auto add = [&](int keyid, const std::string& keyword, const std::string& title, int n) {
    char when[32];
    std::snprintf(when, sizeof when, "2026-12-%02d %02d:%02d:00", 1 + n % 10, n % 24, n % 60);
    stored.Add(keyid, keyword, title, when, "http://site.example/" + std::to_string(keyid) + "/" + std::to_string(n));
  };
  for (int n = 0; n < 5000; ++n) add(1, "苹果", Title("苹果", n), n);
  for (int n = 0; n < 200000; ++n) add(2 + n % 50, "其他" + std::to_string(n % 50), Title("其他", n), n);
}

}  // namespace

int main(int argc, char** argv) {
  const int candidates = argc > 1 ? std::atoi(argv[1]) : 300;
  const fs::path folder = bench::FreshProgramFolder("admission-bench");

  Connection db((folder / "news.mdb").string());
  db.Execute("delete from newstab");
  Fill(db.Handle());

  CollectorSettings settings = CollectorSettings::Defaults();
  settings.simnum = 75;
  settings.days = 15;
  settings.multiKey = "每关键词各采集一次"_gbk;
  AdmissionVariant variant;   // the 360 engine's: D1, S1, "greater than", 3 ms per row (scaled by NEWSDESK_PACE)
  variant.duplicate = DuplicateRule::D1;
  variant.recent = RecentTitlesRule::S1;
  variant.comparator = Comparator::Greater;
  variant.pauseMsPerRow = 3;
  const KeywordRow keyword{1, "苹果"_gbk};

  // Where the time goes: each step alone, 20 times.
  auto timed = [](const char* what, auto&& step) {
    const bench::Took t = bench::Time([&] {
      for (int i = 0; i < 20; ++i) step();
    });
    std::printf("  %-34s %.2f ms each (cpu %.2f)\n", what, t.wallMs / 20, t.cpuMs / 20);
  };
  const std::string probe = Utf8ToGbk(CandidateTitle(123456));
  timed("duplicate statement D1", [&] {
    AnyRow(db, DuplicateStatement(DuplicateRule::D1, settings.multiKey, keyword.keyword, "http://x.example/1", probe, probe));
  });
  timed("open the 5,000 recent titles S1", [&] {
    db.Open(RecentTitlesStatement(RecentTitlesRule::S1, RecentForm::ByPolicy, settings.multiKey, keyword.keyword));
  });
  timed("the same, walked forward-only", [&] {
    Recordset rs = db.OpenForward(RecentTitlesStatement(RecentTitlesRule::S1, RecentForm::ByPolicy, settings.multiKey, keyword.keyword));
    for (; !rs.Eof(); rs.Next()) rs["title"].AsString();
  });
  timed("the same, walked reading the title only", [&] {
    Recordset rs = db.OpenForward(
        RecentTitlesStatement(RecentTitlesRule::S1, RecentForm::ByPolicy, settings.multiKey, keyword.keyword), {"title"});
    for (; !rs.Eof(); rs.Next()) rs.FieldAt(0).AsString();
  });
  timed("the same, title column only", [&] {
    db.Open("select top 5000 title from newstab where newstype='"_gbk + "新闻"_gbk + "' and keyword=" + Q(keyword.keyword) +
            " order by dtime desc");
  });
  {
    Recordset rs = db.Open(RecentTitlesStatement(RecentTitlesRule::S1, RecentForm::ByPolicy, settings.multiKey, keyword.keyword));
    std::vector<std::string> titles;
    for (; !rs.Eof(); rs.Next()) titles.push_back(rs["title"].AsString());
    timed("5,000 title similarities", [&] {
      for (const std::string& t : titles) TitleSimilarity(probe, t);
    });
  }

  int stored = 0;
  const bench::Took took = bench::Time([&] {
    for (int i = 0; i < candidates; ++i) {
      NewItem item;
      item.title = Utf8ToGbk(CandidateTitle(i));
      item.bt = BareTitle(item.title);
      item.dtime = DateTime::FromParts(2026, 12, 12, 10, 0, 0);
      item.url = "http://candidate.example/" + std::to_string(i);
      item.source = "s";
      item.newstype = "新闻"_gbk;
      item.writeCjdate = true;
      if (AdmitCandidate(db, settings, variant, keyword, item) == Admission::Stored) ++stored;
    }
  });
  std::printf("%d candidates (%d stored) in %.2f s: %.1f candidates per second (by CPU time %.2f s: %.1f per second)\n",
              candidates, stored, took.wallMs / 1000, candidates / (took.wallMs / 1000), took.cpuMs / 1000,
              candidates / (took.cpuMs / 1000));

  // The walk that reads the title alone decides as the whole recordset of the
  // statement does: candidates near stored titles, half like them, and new ones.
  {
    const std::string statement =
        RecentTitlesStatement(variant.recent, variant.recentForm, settings.multiKey, keyword.keyword);
    int similar = 0, differences = 0;
    const int checked = 300;
    for (int i = 0; i < checked; ++i) {
      const std::string stored = Title("苹果", i * 7);
      const std::string utf8 = i % 3 == 0 ? stored + "x" : i % 3 == 1 ? CandidateTitle(i) : stored.substr(0, 6 * (1 + i % 4)) + "山川河流";
      const std::string title = Utf8ToGbk(utf8);
      bool whole = false;
      for (Recordset rs = db.Open(statement); !rs.Eof() && !whole; rs.Next())
        whole = !(settings.simnum > 100.0 * TitleSimilarity(title, rs["title"].AsString()));
      const bool walked = HasSimilarTitle(db, settings, variant, keyword.keyword, title);
      similar += walked;
      differences += walked != whole;
    }
    std::printf("%d candidates checked against the whole recordset: %d similar, %d differences\n", checked, similar,
                differences);
  }
  fs::remove_all(folder);
  return 0;
}
