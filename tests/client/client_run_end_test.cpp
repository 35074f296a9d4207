// The end of a client's run: a program that ran the client's application object and
// used the client's connections ends cleanly. The store keeps state per connection in
// statics of its own; a connection still open when the program's statics go would be
// closed after that state went.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <filesystem>

#include "client/app/app_context.h"
#include "client/pages/page_state.h"
#include "client/startup/client_application.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "tests/support/temp_program_folder.h"
#include "tests/support/test_hooks.h"

namespace {

constexpr const char* kClientRun = "NEWSDESK_TEST_CLIENT_RUN";

// Started with kClientRun set, this test program runs as the client does and then
// ends the ordinary way: its application object, the main and data-module
// connections, the overview built twice on the main connection (a page built again
// finds its blocks' plans kept for that connection), then the program's end.
BeforeApplicationHook clientRun([] {
  if (std::getenv(kClientRun) == nullptr) return;
  {
    int argc = 1;
    char name[] = "newsdesk";
    char* argv[] = {name, nullptr};
    ClientApplication app(argc, argv);
    OpenMainConnection();
    OpenDataConnections();
    Connection& db = MainConnection();
    db.Execute("insert into clstab(cls,iord) values('run',1)");
    const std::int64_t clsid = db.LastInsertId();
    db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values('alpha'," + std::to_string(clsid) +
               ",true,'')");
    db.Execute("insert into newstab(keyword,title,bt,dtime,url,source,zt,newstype) values('alpha','t','t',now(),"
               "'http://example.com/a','s',0,'" + "新闻"_gbk + "')");
    PageState state;
    PageSettings settings;
    settings.productName = "Vesko新闻定制"_gbk;
    for (int i = 0; i < 2; ++i)
      if (!BuildOverviewPage(db, state, settings).written) std::exit(2);
  }
  std::exit(0);
});

}  // namespace

TEST(ClientRunEnd, AProgramThatRanTheClientEndsCleanly) {
  TempProgramFolder folder;
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kClientRun, "1");
  env.insert("NEWSDESK_HOME", QString::fromStdString(folder.Path()));
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::ForwardedChannels);
  run.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()), {});
  ASSERT_TRUE(run.waitForFinished(120000));
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);  // not ended by abort()
  EXPECT_EQ(run.exitCode(), 0);
}
