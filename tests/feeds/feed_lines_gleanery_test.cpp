// The built collector reading feeds from the fake service server: a GBK feed as an
// information source and as a subscribed page, and a feed that cannot be read. What
// is stored, with which times, and that nothing but the feeds is requested.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_program_folder.h"

namespace {

std::string BuiltCollector() {
  std::string built = NEWSDESK_BUILT_DB;  // <build>/data/news.mdb
  return built.substr(0, built.size() - std::string("data/news.mdb").size()) + "collector/gleanery";
}

FakeServer::Reply Feed(const std::string& fixture, const std::string& type) {
  FakeServer::Reply reply = FakeServer::Fixture(fixture);
  reply.contentType = type;
  return reply;
}

// url -> dtime of the rows a statement selects (url, dtime).
std::map<std::string, std::string> Rows(Connection& db, const std::string& sql, const std::string& base) {
  std::map<std::string, std::string> rows;
  Recordset rs = db.Open(sql);
  for (; !rs.Eof(); rs.Next()) {
    std::string url = rs["url"].AsString();
    if (url.starts_with(base)) url = url.substr(base.size());
    rows[url] = FormatDateTimeFull(rs["dtime"].AsDateTime());
  }
  return rows;
}

std::string ServerLogText(const std::string& folder) {
  std::ifstream in(folder + "server.log", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return GbkToUtf8(s.str());
}

TEST(FeedsInGleanery, GbkFeedAsSourceAndSubscriptionAndAnUnreadableFeed) {
  const std::string program = BuiltCollector();
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "gleanery is not built: " << program;
  TempProgramFolder folder;
  FakeServer server;
  PointAllServicesAt(server, folder.Path());
  // The feed declares GBK in its XML declaration only; the header names no charset.
  server.Route("/rss/binjiang.xml", Feed("feeds/gbk_rss_binjiang.xml", "application/rss+xml"));
  server.Route("/rss/binjiang-sub.xml", Feed("feeds/gbk_rss_binjiang.xml", "text/xml"));
  server.Route("/broken.json", FakeServer::Page("{\"version\": \"https://jsonfeed.org/version/1\", \"items\": [{"));
  {
    Connection db(folder.DbPath());
    for (const char* table : {"newstab", "blogstab", "keystrings", "websource", "orderpage", "filterstring"})
      db.Execute(std::string("delete from ") + table);
    // only the two crawl lines have work; twenty years of items are kept
    db.Execute("update sysset set news=false,blog=false,bbs=false,tieba=false,weibo=false,days=7300,simnum=75,multiKey=" +
               Q("每关键词各采集一次"_gbk));
    db.Execute("insert into clstab(cls) values('c')");
    const int cls = db.Open("select max(clsid) as m from clstab")["m"].AsInt();
    db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values(" + Q("暴雨"_gbk) + "," +
               std::to_string(cls) + ",true," + Q("默认"_gbk) + ")");
    for (const auto& [name, path] : {std::pair{"坏订阅源"_gbk, "/broken.json"}, {"滨江晚报"_gbk, "/rss/binjiang.xml"}})
      db.Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid) values(" + Q(name) + "," +
                 Q(server.Url(path)) + "," + Q("新闻"_gbk) + ",2," + Q("默认"_gbk) + ",true)");
    db.Execute("insert into ordertop(topname,iord) values('col',2)");
    const int top = db.Open("select max(id) as m from ordertop")["m"].AsInt();
    db.Execute("insert into orderpage(webname,website,topid,isvalid,cjfs) values(" + Q("滨江要闻"_gbk) + "," +
               Q(server.Url("/rss/binjiang-sub.xml")) + "," + std::to_string(top) + ",true," + Q("快速采集"_gbk) + ")");
  }

  QProcess gleanery;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("NEWSDESK_HOME", QString::fromStdString(folder.Path()));
  env.insert("NEWSDESK_PACE", "0");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("TZ", "Asia/Shanghai");  // the feed's zones become this local time
  gleanery.setProcessEnvironment(env);
  gleanery.setWorkingDirectory(QString::fromStdString(folder.Path()));
  gleanery.start(QString::fromStdString(program), {});
  ASSERT_TRUE(gleanery.waitForStarted(10000));

  const std::string base = server.BaseUrl();
  const std::string newsSql = "select url,dtime from newstab where keyword=" + Q("暴雨"_gbk);
  const std::string blogSql = "select url,dtime from blogstab";
  Connection db(folder.DbPath());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline &&
         (Rows(db, newsSql, base).size() < 3 || Rows(db, blogSql, base).size() < 3 ||
          ServerLogText(folder.Path()).find("坏订阅源") == std::string::npos))
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::this_thread::sleep_for(std::chrono::seconds(2));  // further passes store nothing again
  gleanery.kill();
  gleanery.waitForFinished(10000);

  // The source: entries with the keyword, local times; the undated one takes the time it was
  // collected; the one from 2001 is older than the days kept; the one without the keyword is not stored.
  std::map<std::string, std::string> news = Rows(db, newsSql, base);
  ASSERT_EQ(news.size(), 3u);
  EXPECT_EQ(news["/yaowen/2025/0611/a1.html"], "2025-06-11 08:30:00");  // relative link, +0800
  EXPECT_EQ(news["http://news.binjiang.example/yaowen/2025/0611/a2.html"], "2025-06-11 09:00:00");  // dc:date in UTC
  const std::string undated = news["http://news.binjiang.example/yaowen/2025/0612/a3.html"];
  ASSERT_FALSE(undated.empty());
  EXPECT_GT(undated, "2025-06-12 00:00:00");
  Recordset first = db.Open("select * from newstab where url=" + Q(base + "/yaowen/2025/0611/a1.html"));
  ASSERT_FALSE(first.Eof());
  EXPECT_EQ(GbkToUtf8(first["title"].AsString()), "<em>暴雨</em>&大风 橙色预警发布");
  EXPECT_EQ(GbkToUtf8(first["nrzy"].AsString()), "今天下午暴雨袭击城区，部分路段 交通受阻。");
  EXPECT_EQ(GbkToUtf8(first["source"].AsString()), "滨江晚报");
  EXPECT_TRUE(first["userdefine"].AsBool());
  EXPECT_EQ(db.Open("select count(1) as n from newstab")["n"].AsInt(), 3);

  // The subscription: every dated entry within the days kept, no keyword test.
  std::map<std::string, std::string> blogs = Rows(db, blogSql, base);
  EXPECT_EQ(blogs, (std::map<std::string, std::string>{
                       {"/yaowen/2025/0611/a1.html", "2025-06-11 08:30:00"},
                       {"http://news.binjiang.example/yaowen/2025/0611/a2.html", "2025-06-11 09:00:00"},
                       {"http://news.binjiang.example/wenyu/2025/0610/b1.html", "2025-06-10 20:00:00"},
                   }));
  Recordset sub = db.Open("select title,source from blogstab where url=" +
                          Q("http://news.binjiang.example/wenyu/2025/0610/b1.html"));
  ASSERT_FALSE(sub.Eof());
  EXPECT_EQ(GbkToUtf8(sub["title"].AsString()), "滨江夏季音乐节开幕");

  // The grid's flag, the log line of the unreadable feed, and no request but the feeds'.
  EXPECT_TRUE(db.Open("select isfeed from websource where website=" + Q(server.Url("/rss/binjiang.xml")))["isfeed"].AsBool());
  EXPECT_NE(ServerLogText(folder.Path()).find("信息源坏订阅源的RSS订阅源无法读取：" + server.Url("/broken.json")),
            std::string::npos);
  for (const FakeServer::Request& r : server.Requests())
    EXPECT_TRUE(r.path == "/rss/binjiang.xml" || r.path == "/rss/binjiang-sub.xml" || r.path == "/broken.json")
        << "requested: " << r.path;
  EXPECT_GE(server.RequestsFor("/rss/binjiang.xml").size(), 1u);
}

}  // namespace
