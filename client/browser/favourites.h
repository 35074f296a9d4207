#pragma once
// The favourites of the built-in browser (favorcls folders, favorpage pages) as
// plain commands over the store. Text is GBK. Each command returns the message
// to show (empty when none) and leaves the database as the message says.
#include <cstdint>
#include <string>
#include <vector>

class Connection;

struct FavouritePage {
  std::int64_t id = 0;
  std::int64_t folderId = 0;
  std::string title;
  std::string url;
};

struct FavouriteFolder {
  std::int64_t id = 0;
  std::string name;
  std::vector<FavouritePage> pages;   // by id
};

struct FavouriteOutcome {
  std::string message;        // to show; empty on success
  std::int64_t id = 0;        // the folder created or filed under
  std::string name;           // the folder's (normalised) name
  bool ok() const { return message.empty(); }
};

// Folders by id, each with its pages by id.
std::vector<FavouriteFolder> LoadFavourites(Connection& db);
// Every folder name, newest first (the add dialog's drop-down list).
std::vector<std::string> FolderNamesNewestFirst(Connection& db);
// The tree caption of a page: title + "_" + address.
std::string PageCaption(const FavouritePage& page);

// The folder named by the trimmed text ("默认分类" when empty), created when missing.
FavouriteOutcome FileUnderFolder(Connection& db, const std::string& folderText);
// "加入收藏": a page under the folder; refused for a blank address.
FavouriteOutcome AddFavourite(Connection& db, const std::string& folderText, const std::string& title,
                              const std::string& url);
// "编辑收藏": moves the page to the folder and renames it.
FavouriteOutcome EditFavourite(Connection& db, std::int64_t pageId, const std::string& folderText,
                               const std::string& title);
FavouriteOutcome DeleteFavourite(Connection& db, std::int64_t pageId);
FavouritePage FavouriteById(Connection& db, std::int64_t pageId);

// Folder commands; names are cleaned (trimmed, "'", blanks and "?" removed).
FavouriteOutcome AddFolder(Connection& db, const std::string& typed);
FavouriteOutcome RenameFolder(Connection& db, const std::string& oldName, const std::string& typed);
FavouriteOutcome DeleteFolder(Connection& db, std::int64_t folderId);

// Drag and drop: the page moves into the folder of the target page.
FavouriteOutcome MovePageToFolder(Connection& db, std::int64_t pageId, std::int64_t folderId);

// Whether an address can be saved: not empty and not "about:blank".
bool CanSaveAddress(const std::string& url);
