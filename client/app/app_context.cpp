/*
 * Holds the client's process-wide connections and main-window pointer in file-local globals and
 * reaches them through free functions. The connection accessors throw StoreError while the wanted
 * connection is unopened, and the hooks forward to the main window or do nothing while none is
 * set.
 */
#include "client/app/app_context.h"

#include "client/main_window/main_window.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/store/lists_notice.h"

namespace {
std::unique_ptr<Connection> g_main;
std::unique_ptr<Connection> g_data[2];
TfrmMain* g_window = nullptr;
}  // namespace

std::string DatabasePath() { return InProgramFolder("news.mdb"); }
StoreLocation DatabaseLocation() { return StoreLocationIn(ProgramFolder()); }

Connection& MainConnection() {
  if (!g_main) throw StoreError("database connection is not open");
  return *g_main;
}

bool HasMainConnection() { return g_main != nullptr; }

Connection& DataConnection(int which) {
  // Any value other than 2 selects the first slot, so 1, 0 or an out-of-range number all give the
  // first data connection.
  auto& c = g_data[which == 2 ? 1 : 0];
  if (!c) throw StoreError("database connection is not open");
  return *c;
}

void OpenMainConnection() {
  // The old connection is destroyed before the new one is built, so if the constructor throws,
  // g_main stays null and MainConnection throws.
  g_main.reset();
  g_main = std::make_unique<Connection>(DatabaseLocation());
}

void OpenDataConnections() {
  for (auto& c : g_data) {
    c.reset();
    c = std::make_unique<Connection>(DatabaseLocation());
  }
}

void CloseAllConnections() {
  g_main.reset();
  for (auto& c : g_data) c.reset();
}

std::unique_ptr<Connection> OpenThreadConnection() { return std::make_unique<Connection>(DatabaseLocation()); }

TfrmMain* MainWindow() { return g_window; }
void SetMainWindow(TfrmMain* window) { g_window = window; }

void FillKeywordTree(const std::string& expandCategory) {
  // Called after this client's own edit of the lists: the other members' trees follow.
  if (g_main) AnnounceListsEdited(*g_main);
  if (g_window) g_window->FillKeywordTree(expandCategory);
}
void FillSubscriptionTree(const std::string& expandColumn) {
  if (g_main) AnnounceListsEdited(*g_main);
  if (g_window) g_window->FillSubscriptionTree(expandColumn);
}
void RebuildCurrentPage() {
  if (g_window) g_window->RebuildCurrentPage();
}
void OpenLink(const std::string& url) {
  if (g_window) g_window->OpenLink(url);
}
void AddToHistory(const std::string& address) {
  if (g_window) g_window->AddToHistory(address);
}
void ShowInResultPane(const std::string& address) {
  if (g_window) g_window->ShowInResultPane(address);
}
void StopWatchdog() {
  if (g_window) g_window->StopWatchdog();
}
