// The two crawl lines inside the built collector: gleanery runs against the fixture
// site with one information source (depth 1) and one subscribed page (极速采集), and
// stores what the lines store, once, however many passes it makes.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "tests/collector/crawl_site.h"
#include "tests/support/temp_program_folder.h"

namespace {

// The program path is derived from the build-time path of the database: the trailing
// "data/news.mdb" is swapped for "collector/gleanery". For example, "<build>/data/news.mdb"
// becomes "<build>/collector/gleanery". The macro must end with that suffix.
std::string BuiltCollector() {
  std::string built = NEWSDESK_BUILT_DB;  // <build>/data/news.mdb
  return built.substr(0, built.size() - std::string("data/news.mdb").size()) + "collector/gleanery";
}

// Paths are gathered as a set, so duplicate rows collapse here; the row counts at the end are what
// catch duplicates.
std::set<std::string> Paths(Connection& db, const std::string& sql, const CrawlSite& site) {
  return site.StoredPaths<std::set<std::string>>(db, sql);
}

TEST(CrawlLinesInGleanery, SourceAndSubscriptionItemsAreStoredOnce) {
  const std::string program = BuiltCollector();
  // The test is skipped, not failed, when the program has not been built.
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "gleanery is not built: " << program;
  TempProgramFolder folder;
  CrawlSite site;
  PointAllServicesAt(site.site, folder.Path());
  {
    Connection db(folder.DbPath());
    for (const char* table : {"newstab", "blogstab", "keystrings", "websource", "orderpage", "filterstring"})
      db.Execute(std::string("delete from ") + table);
    // the search lines have nothing to do; items of any age are kept
    db.Execute("update sysset set news=false,blog=false,bbs=false,tieba=false,weibo=false,days=36500,simnum=75,multiKey=" +
               Q("每关键词各采集一次"_gbk));
    // a keyword of a category that exists (the collector purges the others at start)
    db.Execute("insert into clstab(cls) values('c')");
    const int cls = db.Open("select max(clsid) as m from clstab")["m"].AsInt();
    db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values(" + Q("创新"_gbk) + "," +
               std::to_string(cls) + ",true," + Q("默认"_gbk) + ")");
    db.Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values(" +
               Q("示例新闻网"_gbk) + "," + Q(site.Url("/index.html")) + "," + Q("新闻"_gbk) + ",1," + Q("默认"_gbk) +
               ",true)");
    site.AddSubscribedPage(db);
  }

  QProcess gleanery;
  // The collector gets the temporary folder as its home, a pace of 0, and Qt's offscreen platform
  // so that it needs no display.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("NEWSDESK_HOME", QString::fromStdString(folder.Path()));
  env.insert("NEWSDESK_PACE", "0");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  gleanery.setProcessEnvironment(env);
  gleanery.setWorkingDirectory(QString::fromStdString(folder.Path()));
  gleanery.start(QString::fromStdString(program), {});
  ASSERT_TRUE(gleanery.waitForStarted(10000));

  const std::set<std::string> sourceItems = {"/news/c1.html", "/news/a1.html", "/news/a2.html", "other:/x.html",
                                             "/news/old.html"};
  const std::set<std::string> pageItems = {"/news/a1.html",  "/news/s7.html",  "/news/nodate.html", "other:/x.html",
                                           "/news/known.html", "/news/dup.html", "/news/e1.html"};
  Connection db(folder.DbPath());
  const std::string newsSql = "select url from newstab where keyword=" + Q("创新"_gbk);
  const std::string blogSql = "select url from blogstab";
  // Polls every 200 ms for up to 60 s until both stored sets match the expected ones.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline &&
         (Paths(db, newsSql, site) != sourceItems || Paths(db, blogSql, site) != pageItems))
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // a few more passes store nothing again
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // The process is killed and then waited for, so the connection below reads the final rows.
  gleanery.kill();
  gleanery.waitForFinished(10000);

  EXPECT_EQ(Paths(db, newsSql, site), sourceItems);
  EXPECT_EQ(Paths(db, blogSql, site), pageItems);
  // The counts 5 and 7 equal the sizes of the expected sets, so no item was stored twice over the
  // passes.
  EXPECT_EQ(db.Open("select count(1) as n from newstab")["n"].AsInt(), 5);
  EXPECT_EQ(db.Open("select count(1) as n from blogstab")["n"].AsInt(), 7);
  // The linked pdf is never requested, and the start page is read at least once.
  EXPECT_EQ(site.Hits("/files/report.pdf"), 0u);
  EXPECT_GE(site.Hits("/index.html"), 1u);
}

}  // namespace
