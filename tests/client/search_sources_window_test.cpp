// The search sources window: adding, editing and refusing sources, the restart of the
// collector after a change, and "测试" against the fake service server storing nothing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/dialogs/search_sources_window.h"
#include "client/widgets/select_grid.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "tests/client/collector_stand_in.h"
#include "tests/client/dialogs_driver.h"
#include "tests/support/fake_server.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

class SearchSourcesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (store.ServerMissing()) GTEST_SKIP() << PgCluster::SkipReason();
  }
  SearchSourcesWindowTest() {
    db.Execute("delete from searchsource");
    db.Execute("delete from newstab");
  }

  int CollectorStarts(int expected, int waitMs = 3000) { return collector.Starts(expected, waitMs); }

  template <typename T>
  static T* Child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  static void Click(QWidget* w, const char* name) { Child<QPushButton>(w, name)->click(); }

  // The next source dialog gets these values and "确   定".
  void FillNext(const std::string& name, const std::string& url, const char* code = "UTF-8",
                const std::string& kind = "新闻"_gbk) {
    modals.Then([=](QDialog* d) {
      Child<QLineEdit>(d, "Edit1")->setText(FromGbk(name));
      Child<QLineEdit>(d, "Edit2")->setText(FromGbk(url));
      Child<QComboBox>(d, "ComboBox1")->setCurrentText(code);
      Child<QComboBox>(d, "ComboBox2")->setCurrentText(FromGbk(kind));
      Click(d, "BitBtn1");
      if (d->isVisible()) d->reject();  // refused: the message was recorded
    });
  }

  std::string All(const std::string& sql) {
    std::string out;
    for (Recordset rs = db.Open(sql); !rs.Eof(); rs.Next()) {
      for (int i = 0; i < rs.FieldCount(); ++i) out += rs.FieldAt(i).AsString() + "|";
      out += "\n";
    }
    return out;
  }

  TempProgramFolder folder;
  FixtureStore store{folder};
  Connection& db = *store;
  CountingCollector collector{folder.Path()};
  PromptScript prompts;
  ModalDriver modals;
};

TEST_F(SearchSourcesWindowTest, AddEditRefuseAndRestartAfterAChange) {
  {
    SearchSourcesWindow window(db);
    FillNext("搜索甲"_gbk, "so.example/s?q=1");  // no {keyword}
    Click(&window, "btnAdd");
    FillNext("搜索甲"_gbk, "So.Example/S?Word={keyword}&PN={page}", "GBK", "论坛"_gbk);
    Click(&window, "btnAdd");
    FillNext("搜索乙"_gbk, "http://So.Example/S?Word={keyword}&PN={page}");  // the same template
    Click(&window, "btnAdd");
    // Only the first and third adds prompt. The accepted second add records no message.
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0], "搜索地址中须含有{keyword}，标明关键词所在的位置"_gbk);
    EXPECT_EQ(prompts.messages[1].rfind("搜索源:"_gbk + "搜索乙"_gbk, 0), 0u);
    // "http://" put in front, the case of the template kept.
    EXPECT_EQ(All("select webname,searchurl,kwcode,newstype,isvalid from searchsource"),
              "搜索甲|http://So.Example/S?Word={keyword}&PN={page}|GBK|论坛|1|\n"_gbk);
    ASSERT_EQ(window.Grid()->RowCount(), 1);
    window.Grid()->SetCurrentRow(0);
    // The edited row keeps its own name without counting as a duplicate of itself.
    FillNext("搜索甲"_gbk, "https://so.example/rss?q={keyword}", "UTF-8", "博客"_gbk);  // its own name again
    Click(&window, "btnEdit");
    EXPECT_EQ(All("select webname,searchurl,kwcode,newstype from searchsource"),
              "搜索甲|https://so.example/rss?q={keyword}|UTF-8|博客|\n"_gbk);
    EXPECT_TRUE(window.Changed());
  }
  // Opening and closing the manager with no change must not start the collector. The short 500 ms
  // wait keeps this negative check quick.
  modals.Then([&](QDialog* d) { d->close(); });
  OpenSearchSourceManager(nullptr, db);
  EXPECT_EQ(CollectorStarts(1, 500), 0);  // nothing changed this time
  // The close is posted through a zero-delay timer, so it runs only after the click, and the
  // delete question it raises, have been handled.
  modals.Then([&](QDialog* d) {
    d->findChild<SelectGrid*>("DBGridEh1")->SetCurrentRow(0);
    d->findChild<QPushButton*>("btnDelete")->click();
    QTimer::singleShot(0, d, [d] { d->close(); });
  });
  OpenSearchSourceManager(nullptr, db);
  EXPECT_EQ(prompts.questions.back(), "您确定要删除搜索源："_gbk + "搜索甲"_gbk + "吗?"_gbk);
  EXPECT_EQ(All("select id from searchsource"), "");
  // A deletion through the manager leads to exactly one collector start once the window closes.
  EXPECT_EQ(CollectorStarts(1), 1);
}

// Each add must leave the new row current, so a following "测试" acts on the source just added
// rather than on the first row.
TEST_F(SearchSourcesWindowTest, TheSourceJustAddedIsTheOneTestTests) {
  SearchSourcesWindow window(db);
  const std::pair<const char*, const char*> sources[] = {
      {"搜索甲", "http://a.example/?q={keyword}"}, {"搜索乙", "http://b.example/?q={keyword}"},
      {"搜索丙", "http://c.example/?q={keyword}"}};
  for (const auto& [name, url] : sources) {
    // The names are UTF-8 literals converted to GBK because FillNext takes GBK and converts back
    // for the widgets.
    FillNext(Utf8ToGbk(name), url);
    Click(&window, "btnAdd");
    ASSERT_GE(window.Grid()->CurrentRow(), 0);
    EXPECT_EQ(window.Grid()->Text(window.Grid()->CurrentRow(), "webname"), Utf8ToGbk(name));
  }
}

// "测试" fetches the source's page for a typed keyword and shows the parsed results in a modal
// dialog. It writes no items and does not mark the window changed.
TEST_F(SearchSourcesWindowTest, TestShowsTheResultsAndStoresNothing) {
  FakeServer server;
  // Two result blocks, each with a linked headline and a paragraph, plus a bare home link. The
  // expected summary of 2 results shows the bare link is not counted.
  server.Route("/s", FakeServer::Page("<html><body>"
                                      "<div><a href=\"http://r1.example/1.html\">苹果发布了新款手机，销量超出预期</a><p>摘要 3小时前</p></div>"
                                      "<div><a href=\"http://r2.example/2.html\">苹果公司的供应链正在发生变化的报道</a><p>没有日期</p></div>"
                                      "<a href=\"http://x.example/\">首页</a></body></html>",
                                      "UTF-8"));
  // isvalid is false here, so a disabled source can still be tested.
  db.Execute("insert into searchsource(webname,searchurl,kwcode,newstype,isvalid) values('测试源',"_gbk +
             Q(server.Url("/s?q={keyword}")) + ",'UTF-8','新闻',false)"_gbk);
  SearchSourcesWindow window(db);
  window.Grid()->SetCurrentRow(0);
  // The text the next input prompt returns as the keyword to search for.
  prompts.Type("苹果"_gbk);
  int rows = -1;
  QString summary, firstLink;
  modals.Then([&](QDialog* d) {
    auto* grid = Child<QTableWidget>(d, "ResultGrid");
    rows = grid->rowCount();
    firstLink = grid->item(0, 1)->text();
    summary = Child<QLabel>(d, "LblSummary")->text();
    d->accept();
  });
  Click(&window, "btnTest");
  EXPECT_EQ(prompts.inputs, std::vector<std::string>{"测试搜索源"_gbk});
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(firstLink, "http://r1.example/1.html");
  EXPECT_EQ(ToGbk(summary), "按网页读取，共2条结果，其中2条将会保存(测试不写入数据库)"_gbk);
  // With kwcode UTF-8, the two-character keyword goes out as its six UTF-8 bytes, each written as
  // a lowercase %xx escape.
  EXPECT_EQ(server.RequestsFor("/s").at(0).query, "q=%e8%8b%b9%e6%9e%9c");
  EXPECT_EQ(All("select id from newstab"), "");
  EXPECT_FALSE(window.Changed());
}

}  // namespace
