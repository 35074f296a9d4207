// TfrmeditSource: the picker of a keyword's collection sources.
#pragma once
// TfrmeditSource: picks a keyword's collection sources: the built-in search
// services and any of the source groups.
#include <QDialog>
#include <string>

class Connection;
class QCheckBox;
class QListWidget;

class TfrmeditSource : public QDialog {
  Q_OBJECT
 public:
  // Fills the group list ("order by id desc"); the built-in box starts ticked, no group ticked.
  TfrmeditSource(Connection& conn, QWidget* parent = nullptr);

  // Ticks the built-in box and the groups a source list names.
  void Preset(const std::string& list);
  void TickAllGroups(bool ticked);
  // The list "确     定" built: "系统内置" when ticked, then each ticked group.
  std::string Result() const { return result_; }

 private:
  void BuildResult();

  QCheckBox* builtin_;
  QListWidget* groups_;
  std::string result_;
};

// The picker as the add-keyword dialog opens it ("选择采集来源", preset from `list`);
// true with `list` replaced when confirmed.
bool ChooseSources(QWidget* parent, Connection& conn, std::string& list);
