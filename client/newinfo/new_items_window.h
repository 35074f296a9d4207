// TfrmNewinfo ("新消息"): the pop-up list of new items.
#pragma once
// The small stay-on-top list of unread items by keyword and subscription column
// ("新消息"). A double click on a row asks the main window to open its page; the
// window closes itself when its list comes out empty.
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
  // Places the window at the bottom right of the main window, above its status bar.
  void PlaceOver(const QRect& mainFrame, int statusBarHeight);
  // Shows it (with a short animation) and brings it to the front.
  void ShowAndRaise();

  // The open pop-up window, found by its name "frmNewinfo", or null.
  static TfrmNewinfo* Find();

 signals:
  // A row was double-clicked (only with a selected row).
  void rowOpened(const NewInfoRow& row);

 protected:
  void mousePressEvent(class QMouseEvent* e) override;
  void mouseMoveEvent(class QMouseEvent* e) override;
  void closeEvent(class QCloseEvent* e) override;

 private:
  void FadeOutAndClose();

  QLabel* Label1 = nullptr;
  QTreeWidget* ListView1 = nullptr;
  QLabel* Image1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  std::vector<NewInfoRow> rows_;
  QPoint dragOffset_;
  bool closing_ = false;
};
