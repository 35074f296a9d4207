// Tfrmbrowser "Vesko新闻浏览器": the built-in browser window.
#include "client/browser/browser_window.h"

#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWindow>
#include <exception>

#include "client/app/app_context.h"
#include "client/browser/favourite_dialog.h"
#include "client/browser/browser_geometry.h"
#include "client/browser/favourites.h"
#include "client/app/client_settings.h"
#include "client/app/prompts.h"
#include "client/spreadsheet/list_transfer.h"
#include "client/webview/web_view.h"
#include "client/widgets/form_parts.h"
#include "client/widgets/screen_fit.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"

namespace {

// Menu captions here are UTF-8 source literals, not GBK ones, so they are decoded with fromUtf8.
QString T(const char* utf8) { return QString::fromUtf8(utf8); }

// The menu is the context object, so the connection ends with the menu. The action is returned so
// a caller can make it checkable.
QAction* Item(QMenu* menu, const char* caption, const std::function<void()>& run) {
  QAction* a = menu->addAction(T(caption));
  QObject::connect(a, &QAction::triggered, menu, run);
  return a;
}

}  // namespace

FavouritesTree::FavouritesTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("TreeView1");
  setHeaderHidden(true);
  // Internal moves are enabled only to get drag events; dropEvent refuses Qt's own move and
  // reports the drop instead.
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::InternalMove);
}

void FavouritesTree::dragMoveEvent(QDragMoveEvent* event) {
  QTreeWidgetItem* target = itemAt(event->position().toPoint());
  QTreeWidgetItem* page = currentItem();
  // The dragged item is taken to be the current item. A drop is allowed only from one page onto a
  // different page, never onto a folder or empty space.
  const bool pages = target && page && target != page &&
                     target->data(0, Tfrmbrowser::kKindRole).toInt() == Tfrmbrowser::PageNode &&
                     page->data(0, Tfrmbrowser::kKindRole).toInt() == Tfrmbrowser::PageNode;
  if (pages) event->acceptProposedAction(); else event->ignore();
}

void FavouritesTree::dropEvent(QDropEvent* event) {
  QTreeWidgetItem* target = itemAt(event->position().toPoint());
  QTreeWidgetItem* page = currentItem();
  event->ignore();   // the tree is rearranged by the window, not by the view
  // Kinds are not checked here; DropPage checks them again before changing anything.
  if (target && page) emit pageDropped(page, target);
}

// An ordinary window: opening a link brings it to the front, and the main
// window can come in front of it again.
Tfrmbrowser::Tfrmbrowser(QWidget* parent) : QMainWindow(parent, Qt::Window) {
  setObjectName("frmbrowser");
  // The window deletes itself on close, which nulls any QPointer that holds it.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(FromGbk("Vesko新闻浏览器"_gbk));

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QHBoxLayout;
  auto* bitBtn1 = NamedButton(central, "BitBtn1", "收藏夹"_gbk);
  auto* bitBtn2 = NamedButton(central, "BitBtn2", "加入收藏"_gbk);
  address_ = new QLineEdit(central);
  address_->setObjectName("Edit1");
  auto* bitBtn3 = NamedButton(central, "BitBtn3", "浏览"_gbk);
  auto* bitBtn4 = NamedButton(central, "BitBtn4", "刷新"_gbk);
  auto* bitBtn5 = NamedButton(central, "BitBtn5", "前进"_gbk);
  auto* bitBtn6 = NamedButton(central, "BitBtn6", "后退"_gbk);
  for (QWidget* w : {static_cast<QWidget*>(bitBtn1), static_cast<QWidget*>(bitBtn2)}) bar->addWidget(w);
  // The address box takes all extra width (stretch 1), and the buttons keep their own size.
  bar->addWidget(address_, 1);
  // Back before forward, as in every browser.
  for (QPushButton* b : {bitBtn3, bitBtn4, bitBtn6, bitBtn5}) bar->addWidget(b);
  column->addLayout(bar);

  auto* splitter = new QSplitter(Qt::Horizontal, central);
  splitter->setObjectName("Splitter1");
  tree_ = new FavouritesTree(splitter);
  view_ = new WebView(splitter);
  view_->setObjectName("EmbeddedWB1");
  // With no context menu the view offers no right-click actions.
  view_->setContextMenuPolicy(Qt::NoContextMenu);   // the view's own menu is suppressed
  splitter->addWidget(tree_);
  splitter->addWidget(view_);
  splitter->setStretchFactor(1, 1);
  // The tree starts 152 pixels wide and hidden; the view gets the rest because of its stretch
  // factor.
  splitter->setSizes({152, 800});
  tree_->hide();
  column->addWidget(splitter, 1);
  setCentralWidget(central);

  auto* status = new QStatusBar(this);
  status->setObjectName("StatusBar1");
  panel0_ = new QLabel(status);
  progress_ = new QProgressBar(status);
  progress_->setObjectName("ProgressBar1");
  progress_->setTextVisible(false);
  progress_->hide();
  status->addWidget(panel0_, 4);
  status->addWidget(progress_, 1);
  setStatusBar(status);

  // Menus.
  QMenu* file = menuBar()->addMenu(T("文 件(&F)"));
  Item(file, "打印预览&", [this] { view_->Print(); });
  Item(file, "打印&", [this] { view_->Print(); });
  Item(file, "保存&", [this] { view_->SaveAs(); });
  Item(file, "导出收藏夹&", [this] { ExportFavourites(); });
  Item(file, "导入收藏夹&", [this] { ImportFavourites(); });
  Item(file, "退出&", [this] { close(); });
  linksMenu_ = menuBar()->addMenu(T("常用网址(&W)"));
  favouritesMenu_ = menuBar()->addMenu(T("收藏夹(&A)"));
  QMenu* tools = menuBar()->addMenu(T("工 具(&T)"));
  Item(tools, "刷新&", [this] { view_->Refresh(); });
  Item(tools, "前进&", [this] { view_->Forward(); });
  Item(tools, "后退&", [this] { view_->Back(); });
  QMenu* options = menuBar()->addMenu(T("选  项(&P)"));
  multimedia_ = Item(options, "允许下载和播放多媒体文件&", [this] { ToggleMultimedia(); });
  multimedia_->setCheckable(true);
  // The tick starts from the session setting; Navigate and ToggleMultimedia keep the two in step
  // afterwards.
  multimedia_->setChecked(Settings().multimedia);
  Item(options, "显示收藏夹&", [this] { SetTreeVisible(true); });

  popup_ = new QMenu(this);
  popup_->setObjectName("PopupMenu1");
  Item(popup_, "新增收藏文件夹&", [this] { NewFolder(); });
  Item(popup_, "编辑收藏文件夹&", [this] { RenameFolder(); });
  Item(popup_, "删除收藏文件夹&", [this] { DeleteFolder(); });
  Item(popup_, "编辑收藏&", [this] { EditFavourite(); });
  Item(popup_, "删除收藏&", [this] { DeleteFavourite(); });
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_->popup(tree_->viewport()->mapToGlobal(at)); });

  // Buttons and the address box.
  connect(bitBtn1, &QPushButton::clicked, this, [this] { SetTreeVisible(!TreeVisible()); });
  connect(bitBtn2, &QPushButton::clicked, this, [this] { AddCurrentPage(); });
  auto go = [this] {
    // An empty address box does nothing.
    if (!address_->text().isEmpty()) Navigate(address_->text());
  };
  connect(address_, &QLineEdit::returnPressed, this, go);
  connect(bitBtn3, &QPushButton::clicked, this, go);
  // Refresh, forward and back go straight to the view and skip Navigate, so the multimedia setting
  // is not applied again for them.
  connect(bitBtn4, &QPushButton::clicked, view_, &WebView::Refresh);
  connect(bitBtn5, &QPushButton::clicked, view_, &WebView::Forward);
  connect(bitBtn6, &QPushButton::clicked, view_, &WebView::Back);
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OpenFavourite(item); });
  connect(tree_, &FavouritesTree::pageDropped, this, &Tfrmbrowser::DropPage);

  // The view's events.
  connect(view_, &WebView::progressChanged, this, [this](int position, int maximum) {
    progress_->setRange(0, maximum);
    progress_->setValue(position);
    // The bar shows only while loading: 40 of 100 shows it, 100 of 100 hides it.
    progress_->setVisible(position < maximum);
  });
  connect(view_, &QWebEngineView::titleChanged, this,
          [this](const QString& title) { setWindowTitle(FromGbk("Vesko新闻浏览器---"_gbk) + title); });
  // The address box follows the page shown (links, 后退, 前进), except while
  // the user is typing an address of his own.
  connect(view_, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
    panel0_->setText(url.toString());
    // The blank page and empty addresses never overwrite the box, so the blank step of
    // OpenInBrowser stays out of sight.
    if (!(address_->hasFocus() && address_->isModified()) && !url.isEmpty() && url != QUrl("about:blank"))
      address_->setText(view_->CurrentAddress());
  });
  // The status panel shows the final address whether or not the load succeeded.
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool) { panel0_->setText(view_->CurrentAddress()); });
  // New windows of the browser's own pages are refused: WebView opens nothing
  // and nobody here takes up its newWindowRequested.

  const ClientSettings& s = Settings();
  // A stored width or height of zero or less falls back to 800x700; left and top are used as
  // stored.
  PlaceWindow(this, QRect(s.bleft, s.btop, s.bwidth > 0 ? s.bwidth : 800, s.bheight > 0 ? s.bheight : 700));
}

// Every database command below returns early when this is nullptr.
Connection* Tfrmbrowser::Db() const { return HasMainConnection() ? &MainConnection() : nullptr; }

void Tfrmbrowser::Navigate(const QString& url) {
  // The session setting is read again on each navigation, so a change made elsewhere applies to
  // the next page.
  view_->SetMultimedia(Settings().multimedia);
  multimedia_->setChecked(Settings().multimedia);
  view_->Navigate(url);
  // The box shows the requested address; urlChanged may later replace it with the address actually
  // loaded.
  address_->setText(url);
}

void Tfrmbrowser::SetTreeVisible(bool visible) { tree_->setVisible(visible); }
// isHidden reflects only the tree's own hide or show, so the answer holds even while the window
// itself is hidden.
bool Tfrmbrowser::TreeVisible() const { return !tree_->isHidden(); }

void Tfrmbrowser::AddPageNode(QTreeWidgetItem* folder, std::int64_t id, const QString& caption) {
  auto* node = new QTreeWidgetItem(folder, {caption});
  // Every page node carries its kind and database id in user roles; the commands read both back.
  node->setData(0, kKindRole, PageNode);
  node->setData(0, kIdRole, QVariant::fromValue<qlonglong>(id));
  node->setFlags(node->flags() | Qt::ItemIsDragEnabled);
}

void Tfrmbrowser::RebuildTree(std::int64_t expandFolderId) {
  // The tree is cleared first, so without a connection it stays empty, and a load error leaves the
  // folders read so far.
  tree_->clear();
  Connection* db = Db();
  if (!db) return;
  try {
    for (const FavouriteFolder& f : LoadFavourites(*db)) {
      auto* folder = new QTreeWidgetItem(tree_, {FromGbk(f.name)});
      folder->setData(0, kKindRole, FolderNode);
      folder->setData(0, kIdRole, QVariant::fromValue<qlonglong>(f.id));
      // Folders cannot be dragged; only pages move.
      folder->setFlags(folder->flags() & ~Qt::ItemIsDragEnabled);
      for (const FavouritePage& p : f.pages) AddPageNode(folder, p.id, FromGbk(PageCaption(p)));
      // Only the folder whose id equals expandFolderId opens; the others stay collapsed.
      if (f.id == expandFolderId) folder->setExpanded(true);
    }
  } catch (const std::exception&) {
  }
}

void Tfrmbrowser::RebuildFavouritesMenu() {
  // The menu is rebuilt from scratch after each change, so it never keeps removed folders or
  // pages.
  favouritesMenu_->clear();
  Connection* db = Db();
  if (!db) return;
  try {
    for (const FavouriteFolder& f : LoadFavourites(*db)) {
      QMenu* sub = favouritesMenu_->addMenu(FromGbk(f.name + "&"));
      for (const FavouritePage& p : f.pages) {
        const QString url = FromGbk(p.url);
        // Each action captures its own copy of the address, so it navigates even after the list it
        // came from is gone.
        connect(sub->addAction(FromGbk(p.title + "&  " + p.url)), &QAction::triggered, this,
                [this, url] { Navigate(url); });
      }
    }
  } catch (const std::exception&) {
  }
}

void Tfrmbrowser::FillLinksMenu() {
  linksMenu_->clear();
  Connection* db = Db();
  if (!db) return;
  try {
    // Common links come from weblink in id order; each entry shows the name and address, and
    // navigates to the address.
    for (Recordset rs = db->Open("select * from weblink order by id "); !rs.Eof(); rs.Next()) {
      const QString site = FromGbk(rs["website"].AsString());
      connect(linksMenu_->addAction(FromGbk(rs["webname"].AsString() + "& " + rs["website"].AsString())),
              &QAction::triggered, this, [this, site] { Navigate(site); });
    }
  } catch (const std::exception&) {
  }
}

QTreeWidgetItem* Tfrmbrowser::SelectedNode(NodeKind kind) const {
  QTreeWidgetItem* item = tree_->currentItem();
  // Returns nullptr when nothing is selected or the selected node is of the other kind.
  return item && item->data(0, kKindRole).toInt() == kind ? item : nullptr;
}

void Tfrmbrowser::AddCurrentPage() {
  const std::string url = ToGbk(view_->CurrentAddress());
  // The address is checked before any database work, and a refused address only gets a message.
  if (!CanSaveAddress(url)) {
    ShowMessage("不能收藏单条微博或空白地址的页面"_gbk);
    return;
  }
  Connection* db = Db();
  if (!db) return;
  TfrmAddFavor dialog(this, ToGbk(view_->CurrentTitle()), FolderNamesNewestFirst(*db));
  if (dialog.exec() != QDialog::Accepted) return;
  // The folder and name come from the dialog; the outcome carries either a message or the id that
  // RebuildTree expands.
  const FavouriteOutcome out = AddFavourite(*db, dialog.Folder(), dialog.Name(), url);
  if (!out.ok()) {
    ShowMessage(out.message);
    return;
  }
  RebuildTree(out.id);
  RebuildFavouritesMenu();
}

void Tfrmbrowser::NewFolder() {
  Connection* db = Db();
  std::string typed;
  // A missing connection or a cancelled prompt ends the command silently.
  if (!db || !InputText("新增收藏文件夹　"_gbk, "请输入收藏文件夹名:　"_gbk, typed)) return;
  const FavouriteOutcome out = AddFolder(*db, typed);
  if (!out.ok()) {
    ShowMessage(out.message);
    return;
  }
  // The node is added directly, without rebuilding the tree, using the name AddFolder returned
  // rather than the typed one.
  auto* folder = new QTreeWidgetItem(tree_, {FromGbk(out.name)});
  folder->setData(0, kKindRole, FolderNode);
  folder->setData(0, kIdRole, QVariant::fromValue<qlonglong>(out.id));
  folder->setFlags(folder->flags() & ~Qt::ItemIsDragEnabled);
  tree_->setCurrentItem(folder);
  RebuildFavouritesMenu();
}

void Tfrmbrowser::RenameFolder() {
  QTreeWidgetItem* folder = SelectedNode(FolderNode);
  if (!folder) {
    ShowMessage("请先选中要编辑的收藏文件夹名!"_gbk);
    return;
  }
  Connection* db = Db();
  // The prompt starts with the current name, and that name is passed again to RenameFolder to say
  // which folder to rename.
  std::string typed = ToGbk(folder->text(0));
  if (!db || !InputText("编辑收藏文件夹名　 "_gbk, "请输入新的收藏文件夹名:　 "_gbk, typed)) return;
  const FavouriteOutcome out = ::RenameFolder(*db, ToGbk(folder->text(0)), typed);
  if (!out.ok()) {
    ShowMessage(out.message);
    return;
  }
  // Only the node's text changes; its pages stay in place.
  folder->setText(0, FromGbk(out.name));
  RebuildFavouritesMenu();
}

void Tfrmbrowser::DeleteFolder() {
  QTreeWidgetItem* folder = SelectedNode(FolderNode);
  if (!folder) {
    ShowMessage("请先选中要删除的收藏文件夹!"_gbk);
    return;
  }
  Connection* db = Db();
  const std::string name = ToGbk(folder->text(0));
  if (!db || !AskYesNo("您确认要删除收藏文件夹["_gbk + name + "]及其下面的所有收藏页面么?"_gbk,
                       "删除收藏文件夹确认"_gbk))
    return;
  // Deletion goes by the stored id, not by the shown name.
  const FavouriteOutcome out = ::DeleteFolder(*db, folder->data(0, kIdRole).toLongLong());
  if (!out.ok()) {
    ShowMessage(out.message);
    return;
  }
  RebuildFavouritesMenu();
  // Deleting the tree item also removes its page nodes from the tree.
  delete folder;
}

void Tfrmbrowser::EditFavourite() {
  QTreeWidgetItem* page = SelectedNode(PageNode);
  if (!page) {
    ShowMessage("请选择要编辑的收藏!"_gbk);
    return;
  }
  Connection* db = Db();
  if (!db) return;
  try {
    const FavouritePage current = FavouriteById(*db, page->data(0, kIdRole).toLongLong());
    // The dialog is preset with the stored title and the name of the folder the node sits under;
    // page nodes always hang under a folder in this tree.
    TfrmAddFavor dialog(this, current.title, FolderNamesNewestFirst(*db), ToGbk(page->parent()->text(0)));
    dialog.SetEditMode();
    if (dialog.exec() != QDialog::Accepted) return;
    const FavouriteOutcome out = ::EditFavourite(*db, current.id, dialog.Folder(), dialog.Name());
    if (!out.ok()) {
      ShowMessage(out.message);
      return;
    }
    RebuildTree(out.id);
    RebuildFavouritesMenu();
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
}

void Tfrmbrowser::DeleteFavourite() {
  QTreeWidgetItem* page = SelectedNode(PageNode);
  if (!page) {
    ShowMessage("请选择要删除的收藏!"_gbk);
    return;
  }
  Connection* db = Db();
  if (!db || !AskYesNo("您确认要删除收藏["_gbk + ToGbk(page->text(0)) + "]么?"_gbk, "删除收藏确认"_gbk)) return;
  const FavouriteOutcome out = ::DeleteFavourite(*db, page->data(0, kIdRole).toLongLong());
  if (!out.ok()) {
    ShowMessage(out.message);
    return;
  }
  // Only the node is removed; the tree is not rebuilt.
  delete page;
  RebuildFavouritesMenu();
}

void Tfrmbrowser::OpenFavourite(QTreeWidgetItem* item) {
  Connection* db = Db();
  if (!item || item->data(0, kKindRole).toInt() != PageNode || !db) return;
  try {
    // The address is read from the database, not from the node. A result with id 0 navigates
    // nowhere.
    const FavouritePage page = FavouriteById(*db, item->data(0, kIdRole).toLongLong());
    if (page.id) Navigate(FromGbk(page.url));
  } catch (const std::exception&) {
  }
}

void Tfrmbrowser::DropPage(QTreeWidgetItem* page, QTreeWidgetItem* target) {
  Connection* db = Db();
  if (!db || !page || !target || page == target) return;
  if (page->data(0, kKindRole).toInt() != PageNode || target->data(0, kKindRole).toInt() != PageNode) return;
  // The destination is the target page's folder; the target page itself does not change.
  QTreeWidgetItem* folder = target->parent();
  const FavouriteOutcome out =
      MovePageToFolder(*db, page->data(0, kIdRole).toLongLong(), folder->data(0, kIdRole).toLongLong());
  if (!out.ok()) {
    ShowMessage(out.message);
    return;
  }
  page->parent()->removeChild(page);
  // The node moves without a rebuild, so the tree matches the database only when MovePageToFolder
  // succeeds.
  folder->addChild(page);   // the last page of the target's folder
  RebuildFavouritesMenu();
}

void Tfrmbrowser::ToggleMultimedia() {
  // The session setting, the tick and the view are updated together, and then the page reloads
  // under the new setting.
  Settings().multimedia = !Settings().multimedia;
  multimedia_->setChecked(Settings().multimedia);
  view_->SetMultimedia(Settings().multimedia);
  view_->Refresh();
}

void Tfrmbrowser::ExportFavourites() {
  if (Connection* db = Db()) ExportList(this, *db, ListKind::Favourites);
}

void Tfrmbrowser::ImportFavourites() {
  Connection* db = Db();
  // The tree and menu are rebuilt only when ImportList reports success.
  if (!db || !ImportList(this, *db, ListKind::Favourites)) return;
  RebuildTree();
  RebuildFavouritesMenu();
}

void Tfrmbrowser::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Spontaneous show events, those sent by the window system, are skipped, so the proxy and the
  // reloads run only when the program shows the window.
  if (event->spontaneous()) return;
  const ClientSettings& s = Settings();
  // With the proxy switched off, the view gets an empty host and port 80.
  view_->SetProxy(s.bprox ? FromGbk(s.proxip) : QString(), s.bprox ? s.proxport : 80);
  RebuildTree();
  FillLinksMenu();
  RebuildFavouritesMenu();
  raise();
}

void Tfrmbrowser::closeEvent(QCloseEvent* event) {
  // The position of the frame and the size inside it: what PlaceWindow takes.
  SaveBrowserGeometry(Settings(), Db(), x(), y(), width(), height());
  QMainWindow::closeEvent(event);
}
