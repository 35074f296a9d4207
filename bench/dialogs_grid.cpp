// How long the keyword management grid takes to load, sort and tick many keywords.
// Usage: bench_dialogs_grid <copy of news.mdb> [keyword count]   (the file is changed)
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <string>

#include "client/list_rules/keyword_rules.h"
#include "client/widgets/select_grid.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"

namespace {

template <typename F>
double Ms(F&& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s news.mdb [count]\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int count = argc > 2 ? std::atoi(argv[2]) : 5000;
  Connection db(argv[1]);
  db.Execute("delete from keystrings");
  db.Execute("delete from clstab");
  db.Execute("insert into clstab(cls,iord) values('bench',2)");
  int clsid = db.Open("select clsid from clstab")["clsid"].AsInt();
  double insert = Ms([&] {
    for (int i = 0; i < count; ++i)
      db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values(" + Q("keyword " + std::to_string(i)) +
                 "," + std::to_string(clsid) + ",true," + Q("系统内置"_gbk) + ")");
  });
  SelectGrid grid({{"chk", "", 21, GridColumn::Kind::Tick},
                   {"cls", "cls", 90},
                   {"keyword", "keyword", 150, GridColumn::Kind::Text, GridColumn::Footer::Count},
                   {"source", "source", 120},
                   {"isvalid", "isvalid", 60, GridColumn::Kind::Check}});
  grid.resize(668, 400);
  grid.show();
  double load = Ms([&] { grid.Load(db, KeywordGridSql("")); });
  double sort = Ms([&] { grid.SortBy("keyword", false); });
  double tick = Ms([&] { grid.TickAll(true); });
  double ticked = Ms([&] { (void)grid.TickedRows(); });
  std::printf("rows %d: insert %.1f ms, load %.1f ms, sort %.1f ms, tick all %.1f ms, ticked rows %.3f ms\n",
              grid.RowCount(), insert, load, sort, tick, ticked);
  return 0;
}
