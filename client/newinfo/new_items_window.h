// TfrmNewinfo ("新消息"): the pop-up list of new items.
#pragma once
// The small stay-on-top list of unread items by keyword and subscription column
// ("新消息"). A double click on a row asks the main window to open its page; the
// window closes itself when its list comes out empty. It never takes the focus,
// and it steps aside while a modal dialog is open: hidden then, shown again
// when the last modal dialog has closed.
#include <QWidget>
#include <vector>

#include "client/newinfo/new_item_watch.h"

class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmNewinfo : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmNewinfo(QWidget* parent = nullptr);

  // Fills the list with these rows (cleared first); closes the window when there are none.
  void RefreshList(const std::vector<NewInfoRow>& rows);
  // Places the window in the bottom right corner of `area` (the available area
  // of a screen).
  void PlaceInCorner(const QRect& area);
  // Shows it (with a short animation) in front of the other windows, without
  // taking the focus.
  void ShowAndRaise();

  // The open pop-up window, found by its name "frmNewinfo" (also while it steps
  // aside for a modal dialog), or null.
  static TfrmNewinfo* Find();

 signals:
  // A row was double-clicked (only with a selected row).
  void rowOpened(const NewInfoRow& row);
  // The user closed the window (its close picture or its menu).
  void closedByUser();

 protected:
  void mousePressEvent(class QMouseEvent* e) override;
  void mouseMoveEvent(class QMouseEvent* e) override;
  void closeEvent(class QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FadeOutAndClose();
  void CloseByUser();
  void ComeBackAfterModal();

  QLabel* Label1 = nullptr;
  QTreeWidget* ListView1 = nullptr;
  QLabel* Image1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  std::vector<NewInfoRow> rows_;
  QPoint dragOffset_;
  bool closing_ = false;
  bool asideForModal_ = false;
};
