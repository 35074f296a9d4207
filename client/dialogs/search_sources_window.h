#pragma once
// The user's search sources in a grid: add, edit, delete, batch enable, export,
// import and "测试", which asks a source for one keyword and shows what would be
// stored without storing anything.
#include <string>

#include <QLabel>

#include "client/dialogs/grid_list_window.h"

class SearchSourcesWindow : public GridListWindow {
  Q_OBJECT
 public:
  explicit SearchSourcesWindow(Connection& conn, QWidget* parent = nullptr);

  void AddClick() override;
  void EditClick() override;
  void TestClick();
  // The test of the current row with a given keyword (the button asks for it).
  void RunTest(const std::string& keyword);
  // Shows the hint of lblAllOff while no source is enabled.
  void ShowAllOffHint();

 private:
  QLabel* allOff_ = nullptr;
};

// The opener (menu "管理搜索源&"): restarts the collector after any change.
void OpenSearchSourceManager(QWidget* parent, Connection& conn);
