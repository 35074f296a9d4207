// window_shots: starts the client's main window on the program folder named by
// NEWSDESK_HOME (a copy of dist/), fills it with sample data, then opens every
// window and dialog in turn and saves one screenshot of the screen for each into
// the folder given as the first argument. Meant for a virtual display with a
// window manager (scripts/shoot-windows.sh); it ends the collector it started.
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "client/app/app_context.h"
#include "client/app/collector_control.h"
#include "client/app/wait_box.h"
#include "client/browser/browser_opener.h"
#include "client/main_window/main_window.h"
#include "client/newinfo/new_item_counter.h"
#include "client/startup/client_application.h"
#include "client/startup/program_entry.h"
#include "client/startup/splash.h"
#include "client/webview/url_schemes.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "tools/window_shots/sample_data.h"
#include "tools/window_shots/shot_runner.h"

namespace {

void ShootAll(TfrmMain& main, ShotRunner& shots) {
  auto action = [&main](const char* name) { return [&main, name] { main.actions[name]->trigger(); }; };
  auto click = [&shots](const char* name) { return [&shots, name] { shots.Click(name); }; };

  shots.Save("main_window");
  shots.Shoot("keywords_window", action("N28"), [&] {
    shots.Shoot("keyword_dialog", click("BitBtn1"));
    shots.Click("BitBtn4");  // tick every row for the batch pickers
    shots.Shoot("enabled_state_picker", click("BitBtn6"));
    shots.Shoot("category_picker", click("BitBtn7"));
    shots.Shoot("keyword_sources_picker", click("BitBtn9"));
    shots.Shoot("keywords_delete_question", click("BitBtn10"));
  });
  shots.Shoot("categories_window", action("N29"));
  shots.Shoot("sources_window", action("N32"), [&] {
    shots.Shoot("source_dialog", click("btnAdd"));
    shots.Shoot("source_groups_window", click("btnGroups"));
    shots.Click("btnTickAll");
    shots.Shoot("collection_mode_picker", click("btnBatchDepth"));
    shots.Shoot("item_kind_picker", click("btnBatchType"));
  });
  shots.Shoot("subscription_columns_window", action("N106"));
  shots.Shoot("subscribed_pages_window", action("N107"), [&] { shots.Shoot("site_dialog", click("btnAdd")); });
  shots.Shoot("filter_words_window", action("N122"), [&] { shots.Shoot("filter_word_prompt", click("BitBtn1")); });
  shots.Shoot("search_sources_window", action("NSearchSources"));
  shots.Shoot("engine_states_window", action("NEngineStates"));
  shots.Shoot("settings_dialog", action("N23"));
  shots.Shoot("keyword_analysis_window", action("N42"), {}, 3000);
  shots.Shoot("clear_data_dialog", action("N51"), [&] { shots.Shoot("clear_data_question", click("btn1")); });
  shots.Shoot("copy_data_dialog", action("N66"));
  shots.Shoot("restore_backup_dialog", action("RestoreBackup"),
              [&] { shots.Shoot("restore_backup_question", click("btnRestore")); });
  shots.Shoot("server_migration_dialog", action("MigrateToServer"));
  shots.Shoot("new_items_window", action("N21"));
  shots.Shoot("browser_favourites", [] { ShowFavourites(); }, {}, 2500);
  shots.Shoot("help", action("N69"), {}, 3000);
  if (QAction* about = main.actions.value("N114")) shots.Shoot("about", [about] { about->trigger(); });
  shots.Shoot("stock_window", action("btn4"), {}, 3000);
  shots.Shoot("export_keywords_file_dialog", action("N12"), {}, 2000);
  shots.Shoot("exit_question", action("ToolButton11"));
  shots.Shoot("wait_box", [] {
    ShowWaitBox();
    SetWaitText("正在帮您压缩优化数据库，请耐心等候..."_gbk);
    SetWaitProgress(100, 40);
  }, [] { HideWaitBox(); });
  // As the start-up shows it while the schema upgrade builds the full-text index.
  shots.Shoot("index_build_wait_box", [] {
    ShowWaitBox();
    SetWaitText("正在建立信息检索索引，请稍候..."_gbk);
    SetWaitProgress(1000, 420);
  }, [] { HideWaitBox(); });
  shots.Shoot("splash", [] {
    auto* splash = new TflashFrm;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->Start();
    splash->SetProgress(60);
  });

  // The alert of the one-second tick while a modal dialog is open, and without one.
  main.startWatchers();
  main.tmr2->stop();
  main.Counter()->SetCount(45);
  const DateTime alertTime = Now().DateOnly().AddSeconds(10 * 3600 + 15);
  shots.Shoot("new_items_alert_over_dialog", action("N23"), [&] {
    main.AlertTick(alertTime);
    ShotRunner::Wait(1500);
    shots.Save("new_items_alert_over_dialog_after_tick");
  });
  main.activateWindow();
  ShotRunner::Wait(500);
  main.AlertTick(alertTime);
  ShotRunner::Wait(1500);
  shots.Save("new_items_alert");
  QWidget* active = QApplication::activeWindow();
  std::printf("after the alert the active window is %s\n", active ? qPrintable(active->objectName()) : "none");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::getenv("NEWSDESK_HOME") == nullptr) {
    std::fprintf(stderr, "usage: NEWSDESK_HOME=<copy of dist/> window_shots <picture folder>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  PrepareWebEngine();
  ClientApplication app(argc, argv);
  PrepareApplication();
  InstallUrlSchemeHandlers();
  // Nothing here may hang a script: give up after ten minutes.
  QTimer::singleShot(10 * 60 * 1000, [] {
    std::fprintf(stderr, "window_shots: gave up after ten minutes\n");
    StopCollector();
    std::_Exit(3);
  });

  // The splash reads the product name, as at a real start.
  auto* splash = new TflashFrm;
  splash->Start();
  TfrmMain main;
  const bool started = main.InitializeClient() && !main.QuitRequested();
  delete splash;
  if (!started) {
    std::fprintf(stderr, "window_shots: the client did not start on %s\n", ProgramFolder().c_str());
    return 1;
  }
  FillSampleData(MainConnection(), Now());
  main.FillKeywordTree("");
  main.FillSubscriptionTree("");
  main.actions["btn2"]->trigger();
  main.ShowPlaced();
  ShotRunner shots(folder);
  ShotRunner::Wait(4000);
  ShootAll(main, shots);
  StopCollector();
  return 0;
}
