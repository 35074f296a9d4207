// The small shared helpers: log appends, news.ini, version text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "common/core/gbk.h"
#include "common/util/ini.h"
#include "common/util/log.h"
#include "common/util/system.h"
#include "tests/support/temp_program_folder.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(UtilLog, AppendsFromManyThreadsNeverInterleave) {
  TempProgramFolder folder;
  std::string path = folder.Path() + "server.log";
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) AppendLog(path, "线程"_gbk + std::to_string(t) + std::string(100, 'x'));
    });
  for (auto& th : threads) th.join();
  std::string text = ReadAll(path);
  std::istringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    ASSERT_EQ(line.size(), ("线程"_gbk).size() + 1 + 100 + 1) << "a line was torn";
    ++count;
  }
  EXPECT_EQ(count, 8 * 200);
  EXPECT_THROW(AppendLog(folder.Path() + "no/such/folder.log", "x"), std::runtime_error);
}

TEST(UtilIni, ReadWriteKeepsOtherLines) {
  TempProgramFolder folder;
  {
    std::ofstream out(folder.Path() + "news.ini", std::ios::binary | std::ios::trunc);
    out << "[sys]\r\nsoftname=" << "Vesko新闻定制"_gbk << "\r\nDetail=Yes\r\n\r\n[hosts]\r\n36NS=http://127.0.0.1:1\r\n";
  }
  EXPECT_EQ(ReadIniSetting(folder.Path(), "SYS", "softname"), "Vesko新闻定制"_gbk);
  EXPECT_EQ(ReadIniSetting(folder.Path(), "sys", "detail"), "Yes");
  EXPECT_EQ(ReadIniSetting(folder.Path(), "sys", "zoom"), "");
  EXPECT_EQ(ReadIniSetting(folder.Path(), "nosection", "softname"), "");
  EXPECT_EQ(ReadIniSetting(folder.Path() + "missing", "sys", "softname"), "");

  WriteIniSetting(folder.Path(), "sys", "zoom", "125");          // new key in a section
  WriteIniSetting(folder.Path(), "sys", "Detail", "NO");         // replaced key
  WriteIniSetting(folder.Path(), "other", "k", "值"_gbk);        // new section
  EXPECT_EQ(ReadIniSetting(folder.Path(), "sys", "zoom"), "125");
  EXPECT_EQ(ReadIniSetting(folder.Path(), "sys", "Detail"), "NO");
  EXPECT_EQ(ReadIniSetting(folder.Path(), "other", "k"), "值"_gbk);
  EXPECT_EQ(ReadIniSetting(folder.Path(), "hosts", "36NS"), "http://127.0.0.1:1");
  EXPECT_EQ(ReadAll(folder.Path() + "news.ini"),
            "[sys]\r\nsoftname=" + "Vesko新闻定制"_gbk +
                "\r\nDetail=NO\r\nzoom=125\r\n\r\n[hosts]\r\n36NS=http://127.0.0.1:1\r\n\r\n[other]\r\nk=" + "值"_gbk +
                "\r\n");
}

TEST(UtilSystem, VersionAndFootprint) {
  EXPECT_EQ(ProgramVersion(), std::to_string(NEWSDESK_VERSION_MAJOR) + "." + std::to_string(NEWSDESK_VERSION_MINOR));
  TrimWorkingSet();
  RefreshTrayArea();
}

}  // namespace
