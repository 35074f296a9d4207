#pragma once
// Export of the user's lists to .xls workbooks and their import back:
// keywords, common links, information-source sites, subscribed pages,
// filter words, the browser's favourites and the search sources.
#include <string>
#include <vector>

class Connection;
class QWidget;

enum class ListKind { Keywords, Links, Sources, Subscriptions, Filters, Favourites, SearchSources };

// What an import did. `opened` is false when the file could not be read as the
// list's workbook (then nothing was stored and `error` says why).
struct ImportOutcome {
  bool opened = false;
  int added = 0;                        // rows appended to the list
  std::vector<std::string> skipped;     // display names already present (GBK)
  std::vector<std::string> unknownState;  // "name(word)" of rows whose enabled state is unreadable (GBK)
  std::string error;                    // set when opening or a row failed (GBK)
};

// --- Plain cores (no window) -------------------------------------------------

// Writes the list's export query to a workbook at `path` (overwritten when it
// exists). Throws std::exception (what() in GBK) on failure.
void ExportListToFile(Connection& db, ListKind kind, const std::string& path);

// Reads the list's columns from sheet "Sheet1" of the workbook at `path` and
// stores the rows not present yet. Never throws: rows stored before an error stay.
ImportOutcome ImportListFromFile(Connection& db, ListKind kind, const std::string& path);

// The message shown when an import has finished (done with the skipped names,
// none skipped, unreadable file or failed during the rows). GBK.
std::string ImportMessage(ListKind kind, const ImportOutcome& outcome);

// --- The commands behind the buttons and menu items ----------------------------

// Save dialog, overwrite question, export, completion or error message.
void ExportList(QWidget* parent, Connection& db, ListKind kind);

// Open dialog, import, completion or error message. Returns true when the file
// was read (the caller then refreshes what shows the list: keyword tree or grid,
// links panel, subscription tree). `added`, when given, receives the number of
// rows stored (the filter dialog marks itself changed when it is not 0).
bool ImportList(QWidget* parent, Connection& db, ListKind kind, int* added = nullptr);
