// The stock window's tabs and rotation, and the trading program keys.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <thread>

#include "client/app/client_settings.h"
#include "client/app/prompts.h"
#include "client/stock/quote_sites.h"
#include "client/stock/stock_window.h"
#include "client/stock/trading_program.h"
#include "client/webview/web_view.h"
#include "common/core/gbk.h"
#include "common/platform/processes.h"
#include "common/store/connection.h"
#include "tests/support/temp_program_folder.h"

namespace {

namespace fs = std::filesystem;

int Running(const std::string& name) {
  int n = 0;
  // Each exact name match adds one; the bool converts to 0 or 1.
  for (const ProcessInfo& p : ListOwnProcesses()) n += p.name == name;
  return n;
}

// Waits up to two seconds for `count` running copies.
bool WaitFor(const std::string& name, int count) {
  // Returns as soon as the count matches exactly, so a count above the target keeps waiting just
  // like one below it.
  for (int i = 0; i < 200; ++i) {
    if (Running(name) == count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class TradingTest : public ::testing::Test {
 protected:
  // /bin/sleep is copied under a name that carries the process id. Killing by that name then
  // reaches only this run's copies, and the argument "30" keeps each copy alive long enough to be
  // seen.
  void SetUp() override {
    program_ = folder_.Path() + "vesko-trader-" + std::to_string(::getpid());
    fs::copy_file("/bin/sleep", program_);
    name_ = fs::path(program_).filename().string();
    settings_.showstock = true;
    settings_.jysoft = program_;
    SetPromptResponder([this](const PromptRequest& r) {
      shown_.push_back(r.text);
      // Prompt texts are collected and a default reply is returned, so no test waits on a dialog.
      return PromptReply{};
    });
  }
  void TearDown() override {
    SetPromptResponder({});
    // Ends any copies a test left running.
    KillProcessesByName(name_);
  }

  TempProgramFolder folder_;
  std::string program_, name_;
  ClientSettings settings_;
  std::vector<std::string> shown_;
  int myNews_ = 0;
  // Counts how often HandleTradingKey calls the callback it is given.
  std::function<void()> myNews = [this] { ++myNews_; };
};

TEST_F(TradingTest, WithShowstockOffTheKeysDoNothing) {
  settings_.showstock = false;
  settings_.jysoft = "";
  ASSERT_TRUE(StartDetached(program_, {"30"}));
  ASSERT_TRUE(WaitFor(name_, 1));
  // jysoft is set again before the keys, so the false results come from showstock alone and not
  // from a missing program.
  settings_.jysoft = program_;
  for (int key : {Qt::Key_F1, Qt::Key_F12}) EXPECT_FALSE(HandleTradingKey(key, settings_, true, myNews));
  EXPECT_EQ(myNews_, 0);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(Running(name_), 1);
}

TEST_F(TradingTest, F12EndsTheProgramAndLeavesAWebPageForTheOverviewFirst) {
  ASSERT_TRUE(StartDetached(program_, {"30"}));
  ASSERT_TRUE(StartDetached(program_, {"30"}));
  ASSERT_TRUE(WaitFor(name_, 2));
  // F12 ends both copies, and with the overview flag set it also calls the callback once.
  EXPECT_TRUE(HandleTradingKey(Qt::Key_F12, settings_, true, myNews));
  EXPECT_EQ(myNews_, 1);
  EXPECT_TRUE(WaitFor(name_, 0));
  EXPECT_TRUE(shown_.empty());
  // On an ordinary news page the page stays.
  EXPECT_TRUE(HandleTradingKey(Qt::Key_F12, settings_, false, myNews));
  EXPECT_EQ(myNews_, 1);
}

TEST_F(TradingTest, F1BringsARunningCopyForwardInsteadOfStartingAnother) {
  ASSERT_TRUE(StartDetached(program_, {"30"}));
  ASSERT_TRUE(WaitFor(name_, 1));
  EXPECT_TRUE(HandleTradingKey(Qt::Key_F1, settings_, false, myNews));
  // Waits long enough for a second copy to appear if F1 had started one.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Running(name_), 1);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(TradingTest, AMissingOrUnsetProgramIsReported) {
  const std::string missing = folder_.Path() + "nothing-here";
  const struct {
    std::string jysoft;
    int key;
    std::string message;
  } cases[] = {
      {"", Qt::Key_F1, "请先在系统设置中设置交易软件!"_gbk},
      {"", Qt::Key_F12, ""},
      {missing, Qt::Key_F1, "交易软件:"_gbk + missing + "不存在，请先在系统设置中设置交易软件!"_gbk},
      {missing, Qt::Key_F12, "交易软件:"_gbk + missing + "不存在，请先在系统设置中设置交易软件!"_gbk},
  };
  // Every case returns true. An unset program is reported only for F1, while a missing file is
  // reported for both keys.
  for (const auto& c : cases) {
    shown_.clear();
    settings_.jysoft = c.jysoft;
    EXPECT_TRUE(HandleTradingKey(c.key, settings_, false, myNews));
    EXPECT_EQ(shown_, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
}

class StockWindowTest : public ::testing::Test {
 protected:
  TempProgramFolder folder_;
  // Members are built in declaration order, so folder_ exists before the connection opens its
  // database path.
  Connection db_{folder_.DbPath()};
};

TEST_F(StockWindowTest, QuoteSitesComeFromStockviewWithABuiltInDefault) {
  EXPECT_EQ(QuoteAddressFor(db_, "新浪财经"_gbk), "http://finance.sina.com.cn/stock/");
  EXPECT_EQ(QuoteAddressFor(db_, "没有"_gbk), DefaultQuoteAddress());
  EXPECT_TRUE(DefaultQuoteAddress().ends_with("/test/flashHQ.html"));
  // The four names come from the stockview table of the folder's database.
  EXPECT_EQ(QuoteSiteNames(db_).size(), 4u);
}

// The quote window's web views exist only while it is open.
TEST_F(StockWindowTest, TheQuoteWindowAndItsViewsGoWhenItCloses) {
  OpenStockWindow(nullptr);
  TfrmStock* window = OpenStockWindowInstance();
  ASSERT_TRUE(window);
  QPointer<WebView> view = window->findChild<WebView*>();
  ASSERT_TRUE(view);
  window->close();
  // Runs pending deferred deletions now, so the closed window and its views are gone before the
  // checks.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(OpenStockWindowInstance(), nullptr);
  EXPECT_TRUE(view.isNull());
}

TEST_F(StockWindowTest, TabsRotateRoundAndTheLastTabStays) {
  TfrmStock window(&db_);
  // The window lives on the stack, so deleting it on close would destroy it a second time.
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  window.SetSite("one", "");   // no address: nothing is loaded
  window.show();
  QTabWidget* tabs = window.findChild<QTabWidget*>("PageControl1");
  ASSERT_EQ(tabs->count(), 1);
  // Closing the only tab leaves it in place.
  window.CloseTab();
  EXPECT_EQ(tabs->count(), 1);

  window.SetSite("two", "");
  window.NewTab();
  window.SetSite("three", "");
  window.NewTab();
  ASSERT_EQ(tabs->count(), 3);
  tabs->setCurrentIndex(0);
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    window.Rotate();
    seen.push_back(tabs->currentIndex());
  }
  // Starting at index 0, rotation moves forward and wraps from the last tab back to 0.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));

  window.SetRotation(true);
  // Rotation runs on a 5000 ms timer that SetRotation starts and stops.
  EXPECT_TRUE(window.Timer()->isActive());
  EXPECT_EQ(window.Timer()->interval(), 5000);
  window.SetRotation(false);
  EXPECT_FALSE(window.Timer()->isActive());
}

}  // namespace
