// The first start of a newer version on a program folder: cust.log says that the
// database is upgraded, and the folder records the version that started.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/app/app_context.h"
#include "client/app/client_settings.h"
#include "client/app/collector_control.h"
#include "client/app/cust_log.h"
#include "client/app/prompts.h"
#include "client/main_window/main_window.h"
#include "common/core/gbk.h"
#include "common/util/system.h"
#include "tests/client/collector_stand_in.h"
#include "tests/support/temp_program_folder.h"

namespace {

struct VersionStartTest : ::testing::Test {
  TempProgramFolder folder;
  std::string collector;
  VersionStartTest() {
    SetPromptResponder([](const PromptRequest&) { return PromptReply{true, ""}; });
    collector = PlaceStandInCollector(folder.Path());
    Settings() = ClientSettings();
  }
  ~VersionStartTest() override {
    if (!collector.empty()) StopCollector();
    SetPromptResponder(nullptr);
    CloseAllConnections();
  }
  // The labels of cust.log up to the schema check.
  std::vector<std::string> LabelsBeforeUpgrade() {
    std::vector<std::string> labels;
    std::ifstream in(CustLogPath());
    for (std::string line; std::getline(in, line);) {
      labels.push_back(line.substr(0, line.find(':') + 1));
      if (labels.back() == "检查更新数据表和字段:"_gbk) break;
    }
    return labels;
  }
  std::string Recorded() {
    std::ifstream in(folder.Path() + "version");
    std::string v;
    std::getline(in, v);
    return v;
  }
};

TEST_F(VersionStartTest, OnlyANewerVersionThanTheRecordedOneSaysItUpgrades) {
  const std::string now = FullProgramVersion();
  const std::string upgradeLine = "程序从0.9.0升级到"_gbk + now + "，升级数据库:"_gbk;
  const struct {
    const char* recorded;  // nullptr: no record (a new folder, or one of a version before records)
    bool says;
  } cases[] = {{nullptr, false}, {"0.9.0", true}};
  for (const auto& c : cases) {
    std::filesystem::remove(folder.Path() + "version");
    if (c.recorded) std::ofstream(folder.Path() + "version") << c.recorded << '\n';
    ResetCustLog();
    {
      TfrmMain window;
      ASSERT_TRUE(window.InitializeClient());
    }
    CloseAllConnections();
    std::vector<std::string> expected = {"进入初始化:"_gbk, "检查数据库是否能连上:"_gbk};
    if (c.says) expected.push_back(upgradeLine);
    expected.push_back("检查更新数据表和字段:"_gbk);
    EXPECT_EQ(LabelsBeforeUpgrade(), expected) << (c.recorded ? c.recorded : "(none)");
    EXPECT_EQ(Recorded(), now);
  }
  // The same version again: nothing to say.
  ResetCustLog();
  {
    TfrmMain window;
    ASSERT_TRUE(window.InitializeClient());
  }
  EXPECT_EQ(LabelsBeforeUpgrade().size(), 3u);
}

}  // namespace
