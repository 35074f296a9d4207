#pragma once
// What every window of the client reaches: the main database connection, the
// data module's connections, and the main window's hooks. The hooks do nothing
// while no main window exists (tests of single dialogs).
#include <memory>
#include <string>

#include "common/store/store_location.h"

class Connection;
class TfrmMain;

// The main connection (user-interface thread). Throws StoreError when not open.
Connection& MainConnection();
bool HasMainConnection();
// The data module's two further connections (con1, con2) on the same file.
Connection& DataConnection(int which);  // which = 1 or 2
// Opens (or reopens) the main and data-module connections on the store
// (DatabaseLocation); throws StoreError.
void OpenMainConnection();
void OpenDataConnections();
// Closes every client connection (import of an old database).
void CloseAllConnections();
// A fresh connection for a background thread (each thread has its own).
std::unique_ptr<Connection> OpenThreadConnection();
// Full path of news.mdb in the program folder.
std::string DatabasePath();
// Where the store is: that file, or the server news.ini names ([store] server=).
StoreLocation DatabaseLocation();

// The main window, or nullptr.
TfrmMain* MainWindow();
void SetMainWindow(TfrmMain* window);

// Main-window hooks (names are GBK).
void FillKeywordTree(const std::string& expandCategory = "");
void FillSubscriptionTree(const std::string& expandColumn = "");
void RebuildCurrentPage();
void OpenLink(const std::string& url);
void AddToHistory(const std::string& address);
// Sends the result pane to an address or file path (as given).
void ShowInResultPane(const std::string& address);
// Stops the collector watchdog tmr1 (import of an old database).
void StopWatchdog();
