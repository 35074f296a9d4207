// The main window's saved layout over many starts on one program folder: the
// window box (or its maximised state), the left panel's width and the
// common-links panel's height come back exactly as the user left them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSplitter>
#include <QTabWidget>

#include <functional>

#include "client/app/app_context.h"
#include "client/app/client_settings.h"
#include "client/app/collector_control.h"
#include "client/app/prompts.h"
#include "client/main_window/main_window.h"
#include "client/startup/window_layout.h"
#include "client/webview/url_schemes.h"
#include "common/store/connection.h"
#include "tests/client/collector_stand_in.h"
#include "tests/support/temp_program_folder.h"
#include "tests/support/test_hooks.h"

namespace {
BeforeApplicationHook webEngine([] {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  RegisterUrlSchemes();
});

struct Layout {
  bool maximised = false;
  QRect box;       // the window's position and size (normal windows)
  int links = 0;   // the common-links panel's height
  int left = 0;    // the left panel's width
  int trees = 0;   // the trees' height
  bool operator==(const Layout& o) const {
    return maximised == o.maximised && (maximised || box == o.box) && links == o.links && left == o.left &&
           trees == o.trees;
  }
};

std::ostream& operator<<(std::ostream& out, const Layout& l) {
  return out << (l.maximised ? "maximised" : "normal") << " box " << l.box.x() << ',' << l.box.y() << ' '
             << l.box.width() << 'x' << l.box.height() << " links " << l.links << " left " << l.left << " trees "
             << l.trees;
}

void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

Layout Observe(const TfrmMain& w) {
  return {w.isMaximized(), QRect(w.x(), w.y(), w.width(), w.height()), w.linksPanel->height(),
          w.leftSplitter->width(), w.pgc1->height()};
}

std::vector<int> SavedRow() {
  auto r = MainConnection().Open("select mainleft,maintop,mainwidth,mainheight,p5height,p2width from sysset");
  std::vector<int> out;
  for (const char* f : {"mainleft", "maintop", "mainwidth", "mainheight", "p5height", "p2width"})
    out.push_back(r[f].AsInt());
  return out;
}

struct MainWindowLayout : ::testing::Test {
  TempProgramFolder folder;
  std::string collector;
  MainWindowLayout() {
    SetPromptResponder([](const PromptRequest&) { return PromptReply{true, ""}; });
    collector = PlaceStandInCollector(folder.Path());
    Settings() = ClientSettings();
  }
  ~MainWindowLayout() override {
    StopCollector();
    SetPromptResponder(nullptr);
    CloseAllConnections();
  }

  // One start and exit of the client; `arrange` plays the user between them.
  // Returns the layout as shown after the start and, through `left`, as left.
  Layout StartAndClose(const std::function<void(TfrmMain&)>& arrange, Layout* left, std::vector<int>* saved) {
    TfrmMain w;
    w.endProcess = [] {};
    EXPECT_TRUE(w.InitializeClient());
    w.ShowPlaced();
    Settle(150);
    const Layout shown = Observe(w);
    if (arrange) {
      arrange(w);
      Settle(150);
    }
    *left = Observe(w);
    w.ExitSystem();
    *saved = SavedRow();
    CloseAllConnections();
    return shown;
  }
};

TEST_F(MainWindowLayout, EverySavedSizeComesBackUnchangedStartAfterStart) {
  struct Case {
    const char* name;
    std::function<void(TfrmMain&)> arrange;
  };
  const std::vector<Case> cases = {
      {"normal window, splitters moved",
       [](TfrmMain& w) {
         w.setGeometry(40, 30, 700, 520);
         Settle(50);
         w.mainSplitter->setSizes({260, w.mainSplitter->width() - 260});
         w.leftSplitter->setSizes({w.leftSplitter->height() - 170, 170});
       }},
      {"maximised window, splitters moved",
       [](TfrmMain& w) {
         w.showMaximized();
         Settle(50);
         w.mainSplitter->setSizes({210, w.mainSplitter->width() - 210});
         w.leftSplitter->setSizes({w.leftSplitter->height() - 120, 120});
       }},
      {"links panel dragged up to the tabs",
       [](TfrmMain& w) {
         w.showNormal();
         w.setGeometry(20, 20, 760, 540);
         Settle(50);
         w.leftSplitter->setSizes({0, w.leftSplitter->height()});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout left;
    std::vector<int> saved;
    StartAndClose(c.arrange, &left, &saved);
    EXPECT_GE(left.trees, kTreesMinHeight);
    EXPECT_GE(left.links, kLinksMinHeight);
    for (int start = 1; start <= 7; ++start) {
      SCOPED_TRACE(start);
      Layout again;
      std::vector<int> savedAgain;
      EXPECT_EQ(StartAndClose(nullptr, &again, &savedAgain), left);
      EXPECT_EQ(savedAgain, saved);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
