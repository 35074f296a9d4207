// Page changes in the running client: starts the client (the main window with its
// result pane and the collector, as the program does) on a virtual display with the
// 1,000,000-item database, drives ten page changes (overview, categories, keywords,
// next page) and reports, for each, the time from the command to the new page
// painted (loaded, then two animation frames of the page) and to the page's own first
// contentful paint, with the median and the worst; and the memory (PSS and RSS) of the client, each of its web engine
// processes and the collector, 30 seconds after start and after the ten changes.
//
//   bench_page_changes <dist folder> [database] [--stored-retention]
// database: default /tmp/newsdesk-bench-1m.mdb (bench_store_bench makes it); "shipped"
// uses the dist folder's own (empty) news.mdb. Without DISPLAY an Xvfb display is
// started (needs the xvfb package). Runs the collector: take the test lock.
//
// The benchmark file's items are dated before the day it was filled. So that the
// database is what a user's is, every item inside the retention, the copy's retention
// (`days`) is set to reach the oldest item. With --stored-retention the file's own
// retention stays: on a file filled weeks ago the collector then purges most of it at
// start, as after a user's long absence, and the changes show how the client copes.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <QWebEnginePage>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client/app/app_context.h"
#include "client/app/collector_control.h"
#include "client/main_window/main_window.h"
#include "client/startup/client_application.h"
#include "client/startup/database_probe.h"
#include "client/startup/program_entry.h"
#include "client/webview/url_schemes.h"
#include "client/webview/web_view.h"
#include "common/platform/processes.h"

namespace fs = std::filesystem;

namespace {
struct Memory {
  long pss = 0, rss = 0;
};

Memory MemoryOf(long pid) {
  Memory m;
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Pss:", 0) == 0) m.pss = std::stol(line.substr(4));
    if (line.rfind("Rss:", 0) == 0) m.rss = std::stol(line.substr(4));
  }
  return m;
}

long ParentOf(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  const auto close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string state;
  long ppid = -1;
  rest >> state >> ppid;
  return ppid;
}

std::string CommandOf(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  std::string first = all.substr(0, all.find('\0'));
  std::string type;
  const auto at = all.find("--type=");
  if (at != std::string::npos) type = " " + all.substr(at, all.find('\0', at) - at);
  return fs::path(first).filename().string() + type;
}

// Renderers are forked from the engine's zygote and keep its command line.
std::string LabelOf(long pid) {
  const std::string own = CommandOf(pid);
  if (own.find("--type=zygote") != std::string::npos && CommandOf(ParentOf(pid)).find("--type=zygote") != std::string::npos)
    return "QtWebEngineProcess renderer";
  return own;
}

std::vector<long> Descendants(long root) {
  std::vector<long> all, found{root};
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)) all.push_back(std::stol(name));
  }
  for (bool grew = true; grew;) {
    grew = false;
    for (long pid : all) {
      if (std::find(found.begin(), found.end(), pid) != found.end()) continue;
      if (std::find(found.begin(), found.end(), ParentOf(pid)) != found.end()) {
        found.push_back(pid);
        grew = true;
      }
    }
  }
  return found;
}

void ReportMemory(const char* when, const fs::path& home, long display) {
  std::printf("\nmemory %s:\n", when);
  Memory total;
  int count = 0;
  for (long pid : Descendants(getpid())) {
    if (pid == display || CommandOf(pid).rfind("gleanery", 0) == 0) continue;
    const Memory m = MemoryOf(pid);
    std::printf("  %-7ld %-44s PSS %7.1f MB  RSS %7.1f MB\n", pid, LabelOf(pid).c_str(), m.pss / 1024.0,
                m.rss / 1024.0);
    total.pss += m.pss;
    total.rss += m.rss;
    ++count;
  }
  std::printf("  client with its web engine processes (%d): PSS %.1f MB  RSS %.1f MB\n", count, total.pss / 1024.0,
              total.rss / 1024.0);
  for (const auto& p : ListOwnProcesses()) {
    if (p.name != "gleanery" || p.exePath != (home / "gleanery").string()) continue;
    const Memory m = MemoryOf(p.pid);
    std::printf("  collector %d: PSS %.1f MB  RSS %.1f MB\n", static_cast<int>(p.pid), m.pss / 1024.0,
                m.rss / 1024.0);
  }
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

void Idle(int ms) { WaitFor([] { return false; }, ms); }

pid_t StartDisplay() {
  if (getenv("DISPLAY")) return -1;
  const int number = 100 + getpid() % 400;
  const std::string display = ":" + std::to_string(number);
  const pid_t xvfb = fork();
  if (xvfb == 0) {
    execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
  for (int i = 0; i < 100 && !fs::exists(socket); ++i) usleep(50000);
  setenv("DISPLAY", display.c_str(), 1);
  return xvfb;
}

// Where the page's load spent its time, from the page's own navigation and paint
// timing: from the command to the navigation's start (the command's work, then the
// engine's), to the page's bytes received, to its document parsed, to its first
// contentful paint (what the user sees), to its load event (which also waits for the
// ticker row's frame); and its resources.
struct LoadTiming {
  QString text;
  double firstPaint = -1;  // ms from the command, -1 when the page did not say
};

LoadTiming LoadBreakdown(WebView* pane, qint64 commandAt) {
  LoadTiming timing;
  bool done = false;
  pane->page()->runJavaScript(
      "(function(){var n=performance.getEntriesByType('navigation')[0];"
      "var r=performance.getEntriesByType('resource');var slow=0;"
      "r.forEach(function(e){slow=Math.max(slow,e.duration);});"
      "var p=performance.getEntriesByName('first-contentful-paint')[0];"
      "return [performance.timeOrigin,n.responseEnd,n.domContentLoadedEventEnd,p?p.startTime:-1,"
      "n.loadEventEnd,r.length,slow].map(Math.round).join(' ');})()",
      [&](const QVariant& v) {
        const QStringList f = v.toString().split(' ');
        if (f.size() == 7) {
          const qint64 start = f[0].toLongLong() - commandAt;
          timing.text = QString("navigation started %1 ms after the command; bytes in %2, parsed %3, first paint %4, "
                                "load event %5 ms after it; %6 resources, slowest %7 ms")
                            .arg(start)
                            .arg(f[1], f[2], f[3], f[4], f[5], f[6]);
          if (f[3].toDouble() >= 0) timing.firstPaint = double(start) + f[3].toDouble();
        }
        done = true;
      });
  WaitFor([&] { return done; }, 10000);
  return timing;
}

// Asks the page to set its title to `mark` two animation frames from now, that is once
// what it shows now has been painted.
void AskForPaintedTitle(WebView* pane, const QString& mark) {
  pane->page()->runJavaScript(
      QString("requestAnimationFrame(function(){requestAnimationFrame(function(){document.title='%1';});});").arg(mark));
}

// A blank frame of the pane: every pixel of a 24 x 24 grid over it has one colour;
// that colour, or "" for a frame with content.
QString BlankColour(WebView* pane) {
  const QImage frame = pane->grab().toImage();
  if (frame.isNull() || frame.width() < 24 || frame.height() < 24) return {};
  const QRgb first = frame.pixel(0, 0);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      if (frame.pixel(x * (frame.width() - 1) / 23, y * (frame.height() - 1) / 23) != first) return {};
    }
  }
  return QColor(first).name();
}

// Median and worst of a list of times.
void PrintSpread(const char* what, std::vector<double> times) {
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  std::printf("%s: median %.0f ms, worst %.0f ms\n", what, median, times.back());
}

// Sets the retention of the file to reach its oldest item (at most the settings' 365 days).
void KeepEveryItem(const fs::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
    sqlite3_exec(db,
                 "UPDATE sysset SET days=MIN(365, 1 + CAST(julianday('now','localtime') - "
                 "(SELECT julianday(MIN(dtime)) FROM newstab) AS INTEGER)) WHERE EXISTS (SELECT 1 FROM newstab)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT days FROM sysset", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      std::printf("retention: %d days\n", sqlite3_column_int(st, 0));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
}

// The program folder: the dist files, the database, every service host on a closed port.
fs::path MakeHome(const fs::path& dist, const std::string& database, bool storedRetention) {
  const fs::path home = fs::temp_directory_path() / ("newsdesk_page_changes_" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::copy(dist, home, fs::copy_options::recursive);
  if (database != "shipped") {
    fs::remove(home / "news.mdb");
    CopyDatabaseFile(database, (home / "news.mdb").string());
    if (!storedRetention) KeepEveryItem(home / "news.mdb");
  }
  std::ofstream ini(home / "news.ini", std::ios::app);
  ini << "\n[hosts]\n";
  for (const char* k : {"36NS", "BDNS", "PGNS", "SOBA", "SINABLOG", "SOGOUBLOG", "TYBBS", "BDTB", "ZOSO", "BINNS",
                        "BDWB", "PGWB", "ZOSOWB", "TICKER", "STOCKTICKER", "HQ"})
    ini << k << "=http://127.0.0.1:9\n";
  return home;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <dist folder> [database|shipped] [--stored-retention]\n", argv[0]);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const fs::path dist = fs::absolute(argv[1]);
  std::string database = "/tmp/newsdesk-bench-1m.mdb";
  bool storedRetention = false;
  for (int i = 2; i < argc; ++i) {
    if (std::string(argv[i]) == "--stored-retention") {
      storedRetention = true;
    } else {
      database = argv[i];
    }
  }
  if (database != "shipped" && !fs::exists(database)) {
    std::fprintf(stderr, "%s is missing: run bench_store_bench first\n", database.c_str());
    return 2;
  }
  const pid_t xvfb = StartDisplay();
  const fs::path home = MakeHome(dist, database, storedRetention);
  setenv("NEWSDESK_HOME", home.c_str(), 1);
  setenv("NEWSDESK_PACE", "0", 0);
  PrepareWebEngine();
  ClientApplication app(argc, argv);
  PrepareApplication();
  InstallUrlSchemeHandlers();

  QElapsedTimer clock;
  clock.start();
  auto* window = new TfrmMain;
  if (!window->InitializeClient()) {
    std::fprintf(stderr, "the client did not start\n");
    return 1;
  }
  window->StartTimers();
  window->ShowPlaced();
  WebView* pane = window->ResultPane();
  int loads = 0;
  QObject::connect(pane, &QWebEngineView::loadFinished, [&](bool) { ++loads; });
  QString title;
  QObject::connect(pane, &QWebEngineView::titleChanged, [&](const QString& t) { title = t; });
  WaitFor([&] { return loads > 0; }, 120000);
  std::printf("started, first page loaded after %.0f ms; pane %dx%d\n", double(clock.elapsed()), pane->width(),
              pane->height());
  Idle(30000 - std::min<qint64>(clock.elapsed(), 30000));
  ReportMemory("30 s after start", home, xvfb);

  // The changes, each as its command does it.
  QTreeWidget* tree = window->TreeView1;
  auto category = [&](int i) { return tree->topLevelItem(std::min(i, tree->topLevelItemCount() - 1)); };
  auto keyword = [&](int c, int k) {
    QTreeWidgetItem* top = category(c);
    return top && top->childCount() ? top->child(std::min(k, top->childCount() - 1)) : top;
  };
  // A change whose tree node is missing (an empty database) is skipped.
  struct Change {
    const char* name;
    std::function<bool()> run;
  };
  auto open = [&](QTreeWidgetItem* node) {
    if (!node) return false;
    window->KeywordTreeDoubleClicked(node);
    return true;
  };
  const std::vector<Change> changes = {
      {"overview", [&] { return window->Nav().MyNews(), true; }},
      {"category 1", [&] { return open(category(0)); }},
      {"keyword 1/1", [&] { return open(keyword(0, 0)); }},
      {"next page", [&] { return window->Nav().NextPage(), true; }},
      {"keyword 1/2", [&] { return open(keyword(0, 1)); }},
      {"next page", [&] { return window->Nav().NextPage(), true; }},
      {"category 2", [&] { return open(category(1)); }},
      {"keyword 2/1", [&] { return open(keyword(1, 0)); }},
      {"next page", [&] { return window->Nav().NextPage(), true; }},
      {"overview", [&] { return window->Nav().MyNews(), true; }},
  };
  std::vector<double> times, firstPaints, keywordFirstPaints;
  std::printf("\n");
  for (std::size_t i = 0; i < changes.size(); ++i) {
    Idle(500);
    const int before = loads;
    const QString mark = QString("painted %1").arg(i);
    QElapsedTimer t;
    t.start();
    const qint64 commandAt = QDateTime::currentMSecsSinceEpoch();
    if (!changes[i].run()) {
      std::printf("%2zu %-12s skipped (no such tree node)\n", i + 1, changes[i].name);
      continue;
    }
    const qint64 builtAt = t.elapsed();  // the command returns once the page is written and sent to the pane
    const bool loaded = WaitFor([&] { return loads > before; }, 60000);
    const qint64 loadedAt = t.elapsed();
    AskForPaintedTitle(pane, mark);
    const bool painted = WaitFor([&] { return title == mark; }, 60000);
    times.push_back(double(t.elapsed()));
    std::printf("%2zu %-12s %7.0f ms (command returned at %lld ms, loaded at %lld ms)%s\n", i + 1, changes[i].name,
                times.back(), static_cast<long long>(builtAt), static_cast<long long>(loadedAt),
                loaded && painted ? "" : "  [timed out]");
    const LoadTiming timing = LoadBreakdown(pane, commandAt);
    std::printf("   %s\n", qPrintable(timing.text));
    if (timing.firstPaint >= 0) {
      firstPaints.push_back(timing.firstPaint);
      if (std::string(changes[i].name).rfind("keyword", 0) == 0) keywordFirstPaints.push_back(timing.firstPaint);
    }
  }
  PrintSpread("command to page loaded and painted", times);
  PrintSpread("command to the page's first paint", firstPaints);
  PrintSpread("command to the page's first paint, keyword pages", keywordFirstPaints);
  Idle(2000);
  ReportMemory("after the ten changes", home, xvfb);

  // The flash check: the changes again, looking at the pane's frames from the command's
  // return to the new page painted. A frame between two pages may show the pane's own
  // background (the pages' grey) but must never be a white page.
  int frames = 0;
  std::map<QString, int> blanks;
  std::printf("\n");
  for (std::size_t i = 0; i < changes.size(); ++i) {
    Idle(300);
    const QString mark = QString("checked %1").arg(i);
    const int before = loads;
    if (!changes[i].run()) continue;
    QElapsedTimer t;
    t.start();
    bool asked = false;
    int looked = 0;
    while (title != mark && t.elapsed() < 10000) {
      const QString blank = BlankColour(pane);
      ++frames;
      ++looked;
      if (!blank.isEmpty()) ++blanks[blank];
      if (!asked && loads > before) {
        AskForPaintedTitle(pane, mark);
        asked = true;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::printf("%2zu %-12s %4d frames in %5lld ms%s\n", i + 1, changes[i].name, looked,
                static_cast<long long>(t.elapsed()), title == mark ? "" : "  [not painted]");
  }
  std::printf("flash check: %d frames of the pane looked at during the ten changes; blank frames:", frames);
  if (blanks.empty()) std::printf(" none");
  for (const auto& [colour, count] : blanks) std::printf(" %d of colour %s", count, qPrintable(colour));
  std::printf("\n");

  StopCollector();
  delete window;
  CloseAllConnections();
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  fs::remove_all(home);
  return 0;
}
