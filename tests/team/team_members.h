#pragma once
// The members of a team desk on one server database: a collector (the built
// gleanery in a program folder of its own whose news.ini names the server) and an
// analyst's client (the client's own count and page code on connections of its
// own, as a database user of its own).
#include <QProcess>
#include <QProcessEnvironment>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "client/newinfo/new_item_counter.h"
#include "client/newinfo/new_item_watch.h"
#include "client/pages/page_state.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/store/store_location.h"
#include "tests/support/fake_server.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

// A gleanery running in its own program folder on the server database `conninfo`,
// every outside service pointed at `services`.
class TeamCollector {
 public:
  TeamCollector(const std::string& conninfo, const FakeServer& services) {
    UseServer(folder_, conninfo);
    PointAllServicesAt(services, folder_.Path());
  }
  ~TeamCollector() { Stop(); }

  static std::string Program() {
    std::string built = NEWSDESK_BUILT_DB;  // <build>/data/news.mdb
    return built.substr(0, built.size() - std::string("data/news.mdb").size()) + "collector/gleanery";
  }

  bool Start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NEWSDESK_HOME", QString::fromStdString(folder_.Path()));
    env.insert("NEWSDESK_PACE", "0");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(QString::fromStdString(folder_.Path()));
    process_.start(QString::fromStdString(Program()), {});
    return process_.waitForStarted(10000);
  }
  bool Running() const { return process_.state() == QProcess::Running; }
  void Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(10000);
  }
  const std::string& Folder() const { return folder_.Path(); }

 private:
  TempProgramFolder folder_;
  QProcess process_;
};

// One analyst's client: the new-item count and the pages as the client makes them,
// on connections of its own as the database user `user`.
class AnalystClient {
 public:
  AnalystClient(PgCluster& cluster, const std::string& conninfo, const std::string& user)
      : store_("", cluster.AsUser(conninfo, user)), db_(store_), counter_(store_) {
    settings_.days = 36500;  // the fixture site's items are of any age
    settings_.showStock = false;
    settings_.useProxy = true;  // no ticker row
    settings_.productName = "Vesko新闻定制"_gbk;
  }
  ~AnalystClient() { StopTicking(); }

  // CountNewItems on the client's own connection, now.
  int Count() { return CountNewItems(db_, EnabledTypesWithWeibo(settings_), settings_.days); }
  // The background count: one request now, waited for.
  int CountInBackground() {
    counter_.Start(EnabledTypesWithWeibo(settings_), settings_.days);
    counter_.WaitIdle();
    return counter_.Count();
  }
  // What the status bar shows: the background count as it stands.
  int ShownCount() const { return counter_.Count(); }

  // The client's one-second tick on a thread of its own: every third second it asks
  // the background count again, as the main window does.
  void StartTicking() {
    ticking_ = true;
    ticker_ = std::thread([this] {
      const AlertSettings alerts{"关闭"_gbk, "播放声音"_gbk};
      while (ticking_) {
        if (OnTick(Now(), counter_.Count(), alerts).startCount)
          counter_.Start(EnabledTypesWithWeibo(settings_), settings_.days);
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::this_thread::sleep_for(std::chrono::seconds(1) - now % std::chrono::seconds(1));
      }
    });
  }
  void StopTicking() {
    ticking_ = false;
    if (ticker_.joinable()) ticker_.join();
    counter_.WaitIdle();
  }

  // The keyword page and the page of every subscription, as built (UTF-8 text);
  // building them marks what they show seen.
  std::string KeywordPage(const std::string& keywordGbk) {
    PageState state;
    state.kind = PageKind::kKeyword;
    state.name = keywordGbk;
    return GbkToUtf8(BuildKeywordPage(db_, state, settings_, keywordGbk).html);
  }
  std::string SubscriptionPage() {
    PageState state;
    state.kind = PageKind::kAllSubscriptions;
    return GbkToUtf8(BuildSubscriptionPage(db_, state, settings_).html);
  }

  Connection& Db() { return db_; }

 private:
  StoreLocation store_;
  PageSettings settings_;
  Connection db_;
  NewItemCounter counter_;
  std::atomic<bool> ticking_{false};
  std::thread ticker_;
};
