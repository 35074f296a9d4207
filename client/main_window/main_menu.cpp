// TfrmMain: the toolbar, the main menu, the context menus of the pane and of
// the trees, and what their entries do.
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QFileInfo>
#include <QMenuBar>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include "client/app/app_context.h"
#include "client/app/app_icon.h"
#include "client/browser/browser_opener.h"
#include "client/dialogs/about_dialog.h"
#include "client/app/client_settings.h"
#include "client/main_window/main_window.h"
#include "client/maintenance/restore_backup.h"
#include "client/maintenance/server_migration.h"
#include "client/main_window/navigation_menu.h"
#include "client/app/prompts.h"
#include "client/webview/web_view.h"
#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/qt/gbk_qt.h"
#include "common/store/store_place.h"

namespace {
// Captions are written as UTF-8 literals; this turns them into the QString the widgets take.
QString G(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

// Every action is stored in `actions` under its object name, which is how ConnectCommands,
// PreparePaneMenu and the other handlers find it. A null menu registers the action without placing
// it anywhere, as the toolbar helper below does before adding it to the toolbar itself.
QAction* TfrmMain::AddAction(QMenu* menu, const char* name, const QString& caption) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  if (menu) menu->addAction(action);
  actions.insert(name, action);
  return action;
}

void TfrmMain::BuildMenus() {
  QMenu* help = nullptr;
  // Toolbar.
  toolbar = addToolBar(G("工具栏"));
  toolbar->setObjectName("ToolBar1");
  toolbar->setMovable(false);
  auto tool = [&](const char* name, const char* caption, const char* hint = nullptr) {
    QAction* a = AddAction(nullptr, name, G(caption));
    if (hint) a->setToolTip(G(hint));
    toolbar->addAction(a);
    // The toolbar button gets its action's object name, so it can also be found by that name as a
    // widget.
    if (QWidget* w = toolbar->widgetForAction(a)) w->setObjectName(name);
    return a;
  };
  tool("btn2", "  我的新闻  ");
  tool("btn7", "  微博话题  ");
  tool("ToolButton13", "我的订阅");
  tool("btnTry", "  刷新页面  ");
  tool("ToolButton3", " 管理关键词 ", "可以批量管理关键词和分类栏目");
  tool("ToolButton5", " 管理信息源 ", "自定义网站作为信息源");
  tool("ToolButton15", "管理过滤词");
  tool("ToolButton7", "  系统设置  ", "采集、显示等个性化设置");
  // Hidden toolbar actions stay registered, so menu entries can still reach them: N42 triggers
  // btn10, and ToolButton4 shares a handler with N60.
  tool("ToolButton4", "    收藏夹    ", "查看系统内部浏览器收藏的文章")->setVisible(false);
  tool("btn10", " 关键词分析 ")->setVisible(false);
  // The separator is stored under its own name so it can be shown or hidden by name like the
  // buttons.
  QAction* sep = toolbar->addSeparator();
  sep->setObjectName("ToolButton8");
  actions.insert("ToolButton8", sep);
  tool("btn4", "  股市行情  ", "在弹出界面中显示股市行情查询界面");
  tool("ToolButton12", "  交易软件(F1)  ", "打开您指定的股市交易软件");
  tool("ToolButton14", "关闭交易(F12) ", "快速关闭股票交易软件");
  tool("ToolButton11", "  关闭系统  ");
  // The search switch at the right end.
  auto* spacer = new QWidget;
  // The expanding spacer pushes Panel8 to the right end of the toolbar.
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  toolbar->addWidget(spacer);
  Panel8 = new QWidget;
  Panel8->setObjectName("Panel8");
  auto* l = new QHBoxLayout(Panel8);
  l->setContentsMargins(2, 0, 2, 0);
  chk1 = new QCheckBox;
  chk1->setObjectName("chk1");
  auto* label5 = new QLabel(G("显示"));
  label5->setObjectName("Label5");
  auto* label6 = new QLabel(G("搜搜"));
  label6->setObjectName("Label6");
  // The two labels act as part of the checkbox: eventFilter toggles chk1 on a mouse release over
  // either of them.
  for (QLabel* lb : {label5, label6}) {
    lb->setCursor(Qt::PointingHandCursor);
    lb->installEventFilter(this);
  }
  l->addWidget(chk1);
  l->addWidget(label5);
  l->addWidget(label6);
  toolbar->addWidget(Panel8);
  // The checkbox shows or hides the search panel directly, with no handler in between.
  connect(chk1, &QCheckBox::toggled, Panel7, &QWidget::setVisible);

  // Main menu.
  QMenu* system = menuBar()->addMenu(G("系统(&S)"));
  AddAction(system, "N16", G("我的新闻&"));
  AddAction(system, "N20", G("微博话题&"));
  AddAction(system, "N27", G("刷新页面&"));
  system->addSeparator();
  // N30 and N31 form a checkable pair that SetToolbarShown keeps opposite. N30 starts checked
  // because the toolbar starts visible.
  AddAction(system, "N30", G("显示工具栏&"))->setCheckable(true);
  AddAction(system, "N31", G("隐藏工具栏&"))->setCheckable(true);
  actions["N30"]->setChecked(true);
  system->addSeparator();
  AddAction(system, "N51", G("清除历史数据&"));
  AddAction(system, "N66", G("引入旧版数据&"));
  AddAction(system, "RestoreBackup", G("恢复备份…"));
  AddAction(system, "MigrateToServer", G("迁移到服务器…"));
  system->addSeparator();
  AddAction(system, "N53", G("退出系统&"));

  QMenu* tools = menuBar()->addMenu(G("工具(&T)"));
  AddAction(tools, "N28", G("管理关键词&"));
  AddAction(tools, "N29", G("管理分类栏目&"));
  AddAction(tools, "N32", G("管理信息源&"));
  AddAction(tools, "NSearchSources", G("管理搜索源&"));
  AddAction(tools, "NEngineStates", G("采集源状态&"));
  AddAction(tools, "N122", G("管理过滤词&"));
  AddAction(tools, "N106", G("订阅栏目设置&"));
  AddAction(tools, "N107", G("订阅网页管理&"));
  tools->addSeparator();
  AddAction(tools, "N42", G("关键词分析&"));
  AddAction(tools, "N60", G("收藏夹&"));
  tools->addSeparator();
  AddAction(tools, "N12", G("导出关键词&"));
  AddAction(tools, "N13", G("导入关键词&"));
  AddAction(tools, "N44", G("导出常用网址&"));
  AddAction(tools, "N45", G("导入常用网址&"));
  AddAction(tools, "N57", G("导出信息源网站&"));
  AddAction(tools, "N58", G("导入信息源网站&"));
  AddAction(tools, "NExportSearch", G("导出搜索源&"));
  AddAction(tools, "NImportSearch", G("导入搜索源&"));
  AddAction(tools, "N116", G("导出订阅网页&"));
  AddAction(tools, "N117", G("导入订阅网页&"));
  tools->addSeparator();
  AddAction(tools, "N23", G("系统设置&"));

  QMenu* stock = menuBar()->addMenu(G("股市(&G)"));
  // The stock menu's own action and its separator are registered as N34 and N37, so the whole menu
  // and the divider can be shown or hidden by name.
  stock->menuAction()->setObjectName("N34");
  actions.insert("N34", stock->menuAction());
  AddAction(stock, "N17", G("股市行情&"));
  QAction* stockSep = stock->addSeparator();
  stockSep->setObjectName("N37");
  actions.insert("N37", stockSep);
  AddAction(stock, "N25", G("交易软件&"));
  AddAction(stock, "N26", G("关闭交易&"));

  help = menuBar()->addMenu(G("帮助(&H)"));
  AddAction(help, "N69", G("帮助文件&"));

  // The pane's context menu.
  pMenu = new QMenu(this);
  pMenu->setObjectName("pMenu");
  AddAction(pMenu, "N102", G("内部浏览器打开&"));
  AddAction(pMenu, "N103", G("默认浏览器打开&"));
  AddAction(pMenu, "N115", G("指定浏览器打开&"));
  pMenu->addSeparator();
  AddAction(pMenu, "N87", G("后退&"));
  AddAction(pMenu, "N88", G("前进&"));
  AddAction(pMenu, "N80", G("刷新&"));
  pMenu->addSeparator();
  AddAction(pMenu, "N70", G("切换到微博页面&"));
  AddAction(pMenu, "N71", G("切换到新闻页面&"));
  AddAction(pMenu, "N92", G("按关键字分组&"));
  AddAction(pMenu, "N91", G("按栏目混排&"));
  AddAction(pMenu, "N100", G("切换为论坛风格&"));
  AddAction(pMenu, "N101", G("切换为门户网站风格&"));
  AddAction(pMenu, "N85", G("显示翻页导航&"));
  AddAction(pMenu, "N86", G("隐藏翻页导航&"));
  AddAction(pMenu, "N104", G("调整显示比例&"));
  pMenu->addSeparator();
  AddAction(pMenu, "N72", G("全选&"));
  AddAction(pMenu, "N73", G("复制&"));
  AddAction(pMenu, "N11", G("保存页面&"));
  AddAction(pMenu, "N14", G("打印页面&"));
  pMenu->addSeparator();
  AddAction(pMenu, "N74", G("打开新消息窗口&"));
  AddAction(pMenu, "N75", G("关闭提醒功能&"));
  AddAction(pMenu, "N76", G("打开提醒功能&"));
  // N77, N78 and N81 start hidden. PreparePaneMenu leaves their visibility alone, so only their
  // enabled state ever changes.
  AddAction(pMenu, "N77", G("切换为弹窗提醒&"))->setVisible(false);
  AddAction(pMenu, "N78", G("切换为声音提醒&"))->setVisible(false);
  AddAction(pMenu, "N79", G("清除全部新消息&"));
  AddAction(pMenu, "N81", G("常见问题解答&"))->setVisible(false);

  // The keyword tree's menu.
  pm1 = new QMenu(this);
  pm1->setObjectName("pm1");
  AddAction(pm1, "N1", G("新增关键词&"));
  AddAction(pm1, "N59", G("修改关键词&"));
  AddAction(pm1, "N2", G("删除关键词&"));
  pm1->addSeparator();
  AddAction(pm1, "N3", G("新增分类&"));
  AddAction(pm1, "N5", G("修改分类&"));
  AddAction(pm1, "N4", G("删除分类&"));
  pm1->addSeparator();
  // These two tree-menu entries stay hidden, but ConnectCommands still connects them.
  AddAction(pm1, "N54", G("切换到微博页面&"))->setVisible(false);
  AddAction(pm1, "N55", G("切换到新闻页面&"))->setVisible(false);
  AddAction(pm1, "N40", G("展开树形&"));
  AddAction(pm1, "N41", G("收缩树形&"));

  // The subscription tree's menu.
  pm4 = new QMenu(this);
  pm4->setObjectName("pm4");
  AddAction(pm4, "N98", G("订阅栏目设置&"));
  AddAction(pm4, "N109", G("订阅网页管理&"));
  pm4->addSeparator();
  AddAction(pm4, "N110", G("展开树形&"));
  AddAction(pm4, "N111", G("收缩树形&"));

  // Tray.
  trayMenu = new QMenu(this);
  trayMenu->setObjectName("pmtray");
  AddAction(trayMenu, "N112", G("显示主界面&"));
  AddAction(trayMenu, "N114", G("关于本软件&"));
  AddAction(trayMenu, "N113", G("退出Vesko新闻定制&"));
  tray = new QSystemTrayIcon(this);
  tray->setObjectName("CoolTrayIcon1");
  tray->setContextMenu(trayMenu);
  tray->setIcon(AppIcon());
  // The about box also stands in the help menu.
  help->addAction(actions["N114"]);
}

void TfrmMain::ConnectCommands() {
  // Looks the action up by the name BuildMenus registered. A name spelled differently from the one
  // in BuildMenus would not reach the intended action.
  auto on = [this](const char* name, auto fn) { connect(actions[name], &QAction::triggered, this, fn); };
  on("btn2", [this] { nav_->MyNews(); });
  on("N16", [this] { nav_->MyNews(); });
  on("btn7", [this] { nav_->WeiboTopics(); });
  on("N20", [this] { nav_->WeiboTopics(); });
  on("ToolButton13", [this] { nav_->MySubscriptions(); });
  // The toolbar button, the main-menu entry and the pane-menu entry all refresh through the
  // navigator.
  for (const char* n : {"btnTry", "N27", "N80"}) on(n, [this] { nav_->Refresh(); });
  // The pane-menu entries pass true as the second argument, and the tree-menu entries N54/N55 pass
  // false.
  on("N70", [this] { nav_->SwitchWeibo(true, true); });
  on("N71", [this] { nav_->SwitchWeibo(false, true); });
  on("N54", [this] { nav_->SwitchWeibo(true, false); });
  on("N55", [this] { nav_->SwitchWeibo(false, false); });
  on("N92", [this] { nav_->SetGrouping(true); });
  on("N91", [this] { nav_->SetGrouping(false); });
  on("N100", [this] { nav_->SetForumStyle(true); });
  on("N101", [this] { nav_->SetForumStyle(false); });
  on("N85", [this] { nav_->ShowPaging(); });
  on("N86", [this] { nav_->HidePaging(); });
  on("N87", [this] { nav_->Back(); });
  on("N88", [this] { nav_->Forward(); });
  on("N72", [this] { pane_->SelectAll(); });
  on("N73", [this] { pane_->Copy(); });
  on("N11", [this] { pane_->SaveAs(); });
  on("N14", [this] { pane_->Print(); });
  on("N102", [this] { OpenInBrowser(contextLink_); });
  on("N103", [this] { OpenInDefaultBrowser(contextLink_); });
  on("N115", [this] { OpenInChosenBrowser(contextLink_); });
  on("N104", [this] { ShowZoomPanel(); });
  on("N30", [this] { SetToolbarShown(true); });
  on("N31", [this] { SetToolbarShown(false); });
  on("N40", [this] { ExpandAll(TreeView1, true); });
  on("N41", [this] { ExpandAll(TreeView1, false); });
  on("N110", [this] { ExpandAll(TreeView2, true); });
  on("N111", [this] { ExpandAll(TreeView2, false); });
  // The subscription tree's entries fire the tools-menu actions N106 and N107, so both menus run
  // whatever handler those two carry.
  on("N98", [this] { actions["N106"]->trigger(); });
  on("N109", [this] { actions["N107"]->trigger(); });
  on("N69", [this] { OpenHelpFile(); });
  on("N81", [this] { OpenHelpFile(); });
  on("N60", [this] { ShowFavourites(); });
  on("ToolButton4", [this] { ShowFavourites(); });
  on("N42", [this] { actions["btn10"]->trigger(); });
  on("N51", [this] { ShowClearData(); });
  on("N66", [this] { ShowCopyData(); });
  on("RestoreBackup", [this] {
    // Only when the dialog reports success does the window mark itself as exiting and run
    // endProcess, which the constructor sets to stop the backup and end the clients.
    if (!ShowRestoreBackupDialog(this)) return;
    exiting_ = true;
    if (endProcess) endProcess();
  });
  on("MigrateToServer", [this] {
    // The migration is refused with a message when the database place is not replaced by files,
    // which this code treats as being already on the server.
    if (!PlaceOf(DatabaseLocation())->ReplacedByFiles()) {
      ShowMessage("数据库已经在服务器上。"_gbk, "迁移到服务器"_gbk);
      return;
    }
    if (!ShowServerMigrationDialog(this)) return;
    exiting_ = true;
    if (endProcess) endProcess();
  });
  for (const char* n : {"ToolButton11", "N53", "N113"}) on(n, [this] { ExitSystem(); });
  on("N112", [this] { RestoreFromTray(); });
  on("N114", [this] {
    // The window is brought back first, so the about box appears over a visible window rather than
    // one hidden in the tray.
    if (!isVisible() || isMinimized()) RestoreFromTray();
    ShowAboutBox(this);
  });
  connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::DoubleClick) RestoreFromTray();
  });

  // The pane.
  pane_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pane_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    PreparePaneMenu();
    pMenu->popup(pane_->mapToGlobal(p));
  });
  connect(pane_, &WebView::newWindowRequested, this,
          [this](const QUrl& url) { nav_->NewWindowRequested(WebView::AddressText(url), pane_->ShowsPageFolder()); });
  connect(pane_, &WebView::refreshRequested, this, [this] { nav_->Refresh(); });
  // The hovered link is taken from the pane's status text and cleared when a download completes;
  // PreparePaneMenu passes it on to decide the link entries.
  connect(pane_, &WebView::statusTextChanged, this,
          [this](const QString& text) { hoveredLink_ = HoveredLink(text.toStdString()); });
  connect(pane_, &WebView::downloadComplete, this, [this] { hoveredLink_.clear(); });
  connect(pane_, &WebView::progressChanged, this, [this](int position, int maximum) {
    ProgressBar1->setRange(0, maximum);
    ProgressBar1->setValue(position);
    // The bar is shown only while loading is incomplete: 40 of 100 shows it, 100 of 100 hides it.
    ProgressBar1->setVisible(position != maximum);
  });
  connect(pane_, &WebView::zoomChanged, this, [this](int percent) {
    if (SpinEdit1->value() != percent) {
      // Blocking the spin box's signals stops valueChanged from calling SetZoom back into the pane
      // that just reported this zoom.
      QSignalBlocker block(SpinEdit1);
      SpinEdit1->setValue(percent);
    }
  });

  // Trees and tabs.
  connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // A right-click first selects the item under the cursor, because PrepareTreeMenu decides from
    // the current item. A click on empty space keeps the previous selection.
    if (QTreeWidgetItem* item = TreeView1->itemAt(p)) TreeView1->setCurrentItem(item);
    PrepareTreeMenu();
    pm1->popup(TreeView1->viewport()->mapToGlobal(p));
  });
  connect(TreeView2, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    if (QTreeWidgetItem* item = TreeView2->itemAt(p)) TreeView2->setCurrentItem(item);
    // The subscription tree's menu has no preparation step; all its entries stay as built.
    pm4->popup(TreeView2->viewport()->mapToGlobal(p));
  });
  connect(pgc1, &QTabWidget::currentChanged, this, [this](int index) { nav_->TabShown(index); });
}

void TfrmMain::PreparePaneMenu() {
  // Gathers the settings, the navigator's history position and the pane's address into one input.
  // The free function of the same name, called with `::` to skip this member, returns each entry's
  // visible and enabled state by object name.
  PaneMenuInput in;
  in.state = &page_;
  in.hoveredLink = hoveredLink_;
  in.browserSet = !Settings().explorer.empty();
  in.classByKey = Settings().bClassbyKey;
  in.forumStyle = Settings().bbbsStyle;
  in.pagingVisible = navigate->isVisible();
  in.historyIndex = nav_->HistoryIndex();
  in.historySize = static_cast<int>(nav_->History().size());
  in.paneAddress = pane_->CurrentAddress().toStdString();
  in.alerts = Settings().newinfo;
  in.alertStyle = Settings().newstyle;
  const PaneMenu menu = ::PreparePaneMenu(in);
  // The chosen link is kept for the three "open in browser" entries, which act on it after the
  // menu closes.
  contextLink_ = menu.contextLink;
  for (QAction* a : pMenu->actions()) {
    // Separators are skipped, as are the entries that must stay hidden. N77 and N78 below take
    // only their enabled state.
    if (a->isSeparator() || a->objectName() == "N77" || a->objectName() == "N78" || a->objectName() == "N81") continue;
    const MenuItemState state = menu[a->objectName().toStdString()];
    a->setVisible(state.visible);
    a->setEnabled(state.enabled);
  }
  for (const char* n : {"N77", "N78"}) actions[n]->setEnabled(menu[n].enabled);
}

void TfrmMain::PrepareTreeMenu() {
  // Everything is re-enabled first, so entries disabled for the previous node do not stay
  // disabled. With no current item, all entries stay enabled.
  for (QAction* a : pm1->actions()) a->setEnabled(true);
  QTreeWidgetItem* item = TreeView1->currentItem();
  if (!item) return;
  // A node with a parent is a keyword; a top-level node is a category, so the category entries N4
  // and N5 are disabled for keywords.
  const bool keyword = item->parent() != nullptr;
  if (keyword) {
    actions["N4"]->setEnabled(false);
    actions["N5"]->setEnabled(false);
  } else {
    // A category node: nothing of a keyword applies to it.
    actions["N59"]->setEnabled(false);
    actions["N2"]->setEnabled(false);
  }
}

// The user guide: HTML pages in the help folder of the program folder (or the
// shipped one of an installed copy), read in the built-in browser.
void TfrmMain::OpenHelpFile() {
  const QString start = QString::fromStdString(ShippedFile("help/index.htm"));
  // When the start page is missing, its full path goes into the message instead of the browser
  // opening on nothing.
  if (!QFileInfo::exists(start)) {
    ShowMessage("帮助文件:"_gbk + ToGbk(start) + "不存在!"_gbk);
    return;
  }
  ::OpenInBrowser(start);
}

void TfrmMain::ShowZoomPanel() {
  // The spin box is set to the pane's zoom before showing. Its valueChanged handler then calls
  // SetZoom with the same value.
  SpinEdit1->setValue(pane_->Zoom());
  // The panel is a child widget, so the cursor's global position is mapped into its parent's
  // coordinates, and it is raised above the pane.
  const QPoint at = Panel13->parentWidget()->mapFromGlobal(QCursor::pos());
  Panel13->move(at);
  Panel13->show();
  Panel13->raise();
}

void TfrmMain::SetToolbarShown(bool shown) {
  // Keeps the toolbar and both checkable entries in step, so clicking an already checked entry
  // still leaves exactly one of the pair checked.
  toolbar->setVisible(shown);
  actions["N30"]->setChecked(shown);
  actions["N31"]->setChecked(!shown);
}

void TfrmMain::ExpandAll(QTreeWidget* tree, bool expand) {
  // treeGate_ is true only while the top-level items change state. Deeper levels keep their own
  // expansion. The node pictures are updated once afterwards.
  treeGate_ = true;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) tree->topLevelItem(i)->setExpanded(expand);
  treeGate_ = false;
  UpdateNodePictures(tree);
}
