#pragma once
// The user's search sources in a grid: add, edit, delete, batch enable, export,
// import and "测试", which asks a source for one keyword and shows what would be
// stored without storing anything.
#include <QDialog>
#include <string>

class Connection;
class SelectGrid;

class SearchSourcesWindow : public QDialog {
  Q_OBJECT
 public:
  explicit SearchSourcesWindow(Connection& conn, QWidget* parent = nullptr);

  bool Changed() const { return changed_; }
  SelectGrid* Grid() const { return grid_; }

  void AddClick();
  void EditClick();
  void DeleteClick();
  void BatchEnabledClick();
  void TestClick();
  // The test of the current row with a given keyword (the button asks for it).
  void RunTest(const std::string& keyword);
  void ExportClick();
  void ImportClick();
  void OkClick();

 private:
  Connection& conn_;
  bool changed_ = false;
  SelectGrid* grid_;
};

// The opener (menu "管理搜索源&"): restarts the collector after any change.
void OpenSearchSourceManager(QWidget* parent, Connection& conn);
