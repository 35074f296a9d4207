// TfrmWebSource ("管理自定义信息源网站"): the information sources window.
#pragma once
// TfrmWebSource ("管理自定义信息源网站"): the user's information sources in a grid,
// with the group filter, search, add, edit, delete, the four batch changes, the
// group window, export and import.
#include <string>
#include <vector>

#include "client/dialogs/grid_list_window.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TfrmWebSource : public GridListWindow {
  Q_OBJECT
 public:
  explicit TfrmWebSource(Connection& conn, QWidget* parent = nullptr);

  void GroupFilterChanged();
  void SearchClick();
  void AddClick() override;
  void EditClick() override;
  void BatchDepthClick();
  void BatchTypeClick();
  void BatchGroupClick();
  void GroupsClick();
  // The sources as an outline file for feed readers, and such a file read in.
  void ExportOpmlClick();
  void ImportOpmlClick();
  // Right after sources of `group` were added: when no keyword collects from the group,
  // says so and offers to add it to all keywords' sources or to one category's.
  void OfferGroupToKeywords(const std::string& group);
  // What the collector's first reading of a source left out for its age (collectstate
  // rows of kind "source"), one line per source; nullptr when nothing was.
  QLabel* FirstPassNote();

 private:
  void FillGroupList(const std::string& select);

  QComboBox* groupFilter_;
  QLineEdit* name_;
  QComboBox* depth_;
  QComboBox* state_;
};

// The opener (toolbar " 管理信息源 ", menu "管理信息源&"): restarts the collector after
// any change, however the window was closed.
void OpenWebSourceManager(QWidget* parent, Connection& conn);
