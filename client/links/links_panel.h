#pragma once
// The common-links panel of the main window (GroupBox1 "常用网址", placed in
// the main window's Panel5): ListView1 with the link names, PopupMenu1 to open,
// add, edit and delete through the site dialog Tfrmaddweb. The main window
// shows it with its splitter while showweb is on and carries out the opening
// (signal openSite).
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "client/links/weblinks.h"

class Connection;
class QAction;
class QListWidget;
class QMenu;

// Name and address as the site dialog returns them (the address normalised).
struct SiteEntry {
  std::string name;
  std::string address;
};
// The site dialog Tfrmaddweb with only its name and address rows: caption,
// preset; nullopt when cancelled.
using SitePrompt = std::function<std::optional<SiteEntry>(QWidget* parent, const std::string& caption,
                                                           const SiteEntry& preset)>;

class LinksPanel : public QWidget {
  Q_OBJECT
 public:
  // `db` is the main window's connection; it outlives the panel.
  LinksPanel(Connection& db, QWidget* parent = nullptr);

  // Replaces the site dialog (tests); Tfrmaddweb's PromptSite by default.
  void SetSitePrompt(SitePrompt prompt) { prompt_ = std::move(prompt); }
  // Where "打开网站&" sends a site (the setting pageopenstyle, GBK).
  void SetOpenStyle(const std::string& pageopenstyle) { openStyle_ = pageopenstyle; }
  // st1 = 1: a list; otherwise large icons.
  void SetListStyle(bool list);

  // Clears and refills the list from the database.
  void Fill();

  void OpenSelected();     // N6 "打开网站&", double click
  void AddSite();          // N7 "新增网站&"
  void EditSelected();     // N9 "编辑网站&"
  void DeleteSelected();   // N8 "删除网站&"
  // Enables the entries of PopupMenu1 for the current selection (done when it opens).
  void UpdateMenu();

  QListWidget* List() const { return list_; }
  QMenu* Menu() const { return menu_; }

 signals:
  // The main window opens the address: in its page pane (page kind 4, history),
  // in the chosen browser or in the default browser.
  void openSite(const QString& address, LinkOpening how);

 private:
  std::string SelectedName() const;
  Connection& db_;
  QListWidget* list_;
  QMenu* menu_;
  QAction *open_, *add_, *edit_, *remove_;
  SitePrompt prompt_;
  std::string openStyle_;
};
