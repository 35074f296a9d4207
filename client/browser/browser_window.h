// Tfrmbrowser "Vesko新闻浏览器": the built-in browser window.
#pragma once
// Tfrmbrowser "Vesko新闻浏览器": a web view with an address box, the common
// links and favourites menus and the favourites tree (folders and their pages).
#include <QMainWindow>
#include <QTreeWidget>
#include <cstdint>

class Connection;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class WebView;

// The favourites tree: pages can be dragged onto a page of another folder.
class FavouritesTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit FavouritesTree(QWidget* parent);
 signals:
  void pageDropped(QTreeWidgetItem* page, QTreeWidgetItem* target);

 protected:
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

class Tfrmbrowser : public QMainWindow {
  Q_OBJECT
 public:
  enum NodeKind { FolderNode = 1, PageNode = 2 };
  static constexpr int kKindRole = Qt::UserRole;
  static constexpr int kIdRole = Qt::UserRole + 1;

  explicit Tfrmbrowser(QWidget* parent = nullptr);

  // Multimedia options, the menu tick, the view and the address box.
  void Navigate(const QString& url);
  void SetTreeVisible(bool visible);
  bool TreeVisible() const;

  // Folders by id with their pages; `expandFolderId` (0: none) is expanded.
  void RebuildTree(std::int64_t expandFolderId = 0);
  void RebuildFavouritesMenu();
  void FillLinksMenu();

  // The commands (menus, buttons, tree).
  void AddCurrentPage();        // BitBtn2 "加入收藏"
  void NewFolder();             // "新增收藏文件夹&"
  void RenameFolder();          // "编辑收藏文件夹&"
  void DeleteFolder();          // "删除收藏文件夹&"
  void EditFavourite();         // "编辑收藏&"
  void DeleteFavourite();       // "删除收藏&"
  void OpenFavourite(QTreeWidgetItem* item);   // double click on a page
  void DropPage(QTreeWidgetItem* page, QTreeWidgetItem* target);
  void ToggleMultimedia();      // "允许下载和播放多媒体文件&"
  void ExportFavourites();
  void ImportFavourites();

  FavouritesTree* Tree() const { return tree_; }
  WebView* View() const { return view_; }
  QMenu* FavouritesMenu() const { return favouritesMenu_; }
  QMenu* LinksMenu() const { return linksMenu_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  Connection* Db() const;
  QTreeWidgetItem* SelectedNode(NodeKind kind) const;
  void AddPageNode(QTreeWidgetItem* folder, std::int64_t id, const QString& caption);

  WebView* view_;
  QLineEdit* address_;
  FavouritesTree* tree_;
  QLabel* panel0_;
  QProgressBar* progress_;
  QMenu* linksMenu_;
  QMenu* favouritesMenu_;
  QMenu* popup_;
  QAction* multimedia_;
};
