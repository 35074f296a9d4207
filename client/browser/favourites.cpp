/*
 * Keeps the browser's favourites in two tables, favorcls for folders and favorpage for pages whose
 * clsid holds a folder id, with one function per command over a Connection. Except
 * FileUnderFolder, the write commands catch std::exception and turn it into a FavouriteOutcome
 * message, so callers test ok() instead of catching. Input checks return a message before any SQL
 * runs. AddFavourite and EditFavourite both go through FileUnderFolder, which finds or creates the
 * folder by its trimmed name. Text is quoted with Q before it goes into SQL, and ids are written
 * as decimal numbers.
 */
#include "client/browser/favourites.h"

#include <exception>

#include "client/list_rules/name_rules.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"

namespace {
// Decimal text of an id for building SQL, e.g. 42 becomes "42".
std::string Id(std::int64_t id) { return std::to_string(id); }
}  // namespace

// Works in two passes: first every folder in id order, then one query per folder for its pages, so
// N folders cost N+1 queries; a folder with no pages keeps an empty list.
std::vector<FavouriteFolder> LoadFavourites(Connection& db) {
  std::vector<FavouriteFolder> folders;
  for (Recordset f = db.Open("select * from favorcls order by id "); !f.Eof(); f.Next())
    folders.push_back({f["id"].AsInt64(), f["clsname"].AsString(), {}});
  for (FavouriteFolder& folder : folders)
    for (Recordset p = db.Open("select * from favorpage where clsid=" + Id(folder.id) + " order by id"); !p.Eof();
         p.Next())
      folder.pages.push_back({p["id"].AsInt64(), folder.id, p["pagetitle"].AsString(), p["pageurl"].AsString()});
  return folders;
}

// Ordered by id descending, so higher ids come first.
std::vector<std::string> FolderNamesNewestFirst(Connection& db) {
  std::vector<std::string> names;
  for (Recordset f = db.Open("select * from favorcls order by id desc"); !f.Eof(); f.Next())
    names.push_back(f["clsname"].AsString());
  return names;
}

std::string PageCaption(const FavouritePage& page) { return page.title + "_" + page.url; }

bool CanSaveAddress(const std::string& url) { return !url.empty() && url != "about:blank"; }

// Looks the folder up by exact name after trimming, so "  " becomes "默认分类". When it is missing,
// the row is inserted and LastInsertId becomes its id. Exceptions are not caught here, which is
// why callers wrap the call in try; the message stays empty, so the outcome is ok.
FavouriteOutcome FileUnderFolder(Connection& db, const std::string& folderText) {
  FavouriteOutcome out;
  out.name = TrimText(folderText);
  if (out.name.empty()) out.name = "默认分类"_gbk;
  Recordset f = db.Open("select * from favorcls where clsname=" + Q(out.name));
  if (f.Eof()) {
    db.Execute("insert into favorcls(clsname) values(" + Q(out.name) + ")");
    out.id = db.LastInsertId();
  } else {
    out.id = f["id"].AsInt64();
  }
  return out;
}

FavouriteOutcome AddFavourite(Connection& db, const std::string& folderText, const std::string& title,
                              const std::string& url) {
  // Refused before the database is touched; the braced initialiser sets only message, so id stays
  // 0.
  if (!CanSaveAddress(url)) return {"不能收藏单条微博或空白地址的页面"_gbk};
  try {
    FavouriteOutcome out = FileUnderFolder(db, folderText);
    // Only the title is trimmed; the url is stored as given.
    db.Execute("insert into favorpage(clsid,pagetitle,pageurl) values(" + Id(out.id) + "," + Q(TrimText(title)) +
               "," + Q(url) + ")");
    return out;
  } catch (const std::exception& e) {
    return {e.what()};
  }
}

FavouritePage FavouriteById(Connection& db, std::int64_t pageId) {
  Recordset p = db.Open("select * from favorpage where id=" + Id(pageId));
  // An id with no row gives a default FavouritePage whose id is 0.
  if (p.Eof()) return {};
  return {p["id"].AsInt64(), p["clsid"].AsInt64(), p["pagetitle"].AsString(), p["pageurl"].AsString()};
}

// Changes only the folder and the title; the stored url is kept, and the function does not check
// that the page exists.
FavouriteOutcome EditFavourite(Connection& db, std::int64_t pageId, const std::string& folderText,
                               const std::string& title) {
  try {
    FavouriteOutcome out = FileUnderFolder(db, folderText);
    db.Execute("update favorpage set clsid=" + Id(out.id) + ",pagetitle=" + Q(TrimText(title)) +
               " where id=" + Id(pageId));
    return out;
  } catch (const std::exception& e) {
    return {e.what()};
  }
}

FavouriteOutcome DeleteFavourite(Connection& db, std::int64_t pageId) {
  try {
    db.Execute("delete from favorpage where id=" + Id(pageId));
    return {};
  } catch (const std::exception& e) {
    // A fixed prefix goes before the exception text here, while AddFavourite and EditFavourite
    // return e.what() alone.
    return {"删除收藏出错:"_gbk + e.what()};
  }
}

// CleanName runs first, so the duplicate check compares against the cleaned name; on success the
// outcome carries LastInsertId and the cleaned name.
FavouriteOutcome AddFolder(Connection& db, const std::string& typed) {
  const std::string name = CleanName(typed);
  if (name.empty()) return {"收藏文件夹名不能为空!"_gbk};
  try {
    if (!db.Open("select * from favorcls where clsname=" + Q(name)).Eof())
      return {"收藏文件夹名["_gbk + name + "]已经存在,不能重复!"_gbk};
    db.Execute("insert into favorcls(clsname) values(" + Q(name) + ")");
    return {"", db.LastInsertId(), name};
  } catch (const std::exception& e) {
    return {e.what()};
  }
}

// Matches the folder by its old name, not by id; the outcome carries the cleaned new name and id
// 0.
FavouriteOutcome RenameFolder(Connection& db, const std::string& oldName, const std::string& typed) {
  const std::string name = CleanName(typed);
  if (name.empty()) return {"收藏文件夹名不能为空!"_gbk};
  try {
    // Renaming does not check for another folder of the same name.
    db.Execute("update favorcls set clsname=" + Q(name) + " where clsname=" + Q(oldName));
    return {"", 0, name};
  } catch (const std::exception& e) {
    return {"编辑收藏文件夹名出错:"_gbk + e.what()};
  }
}

FavouriteOutcome DeleteFolder(Connection& db, std::int64_t folderId) {
  try {
    // Pages are deleted first, so no favorpage row is left pointing at the folder id removed next.
    db.Execute("delete from favorpage where clsid=" + Id(folderId));
    db.Execute("delete from favorcls where id=" + Id(folderId));
    return {};
  } catch (const std::exception& e) {
    return {"删除收藏文件夹出错:"_gbk + e.what()};
  }
}

// Returns folderId as the outcome id; neither id is checked to exist.
FavouriteOutcome MovePageToFolder(Connection& db, std::int64_t pageId, std::int64_t folderId) {
  try {
    db.Execute("update favorpage set clsid=" + Id(folderId) + " where id=" + Id(pageId));
    return {"", folderId};
  } catch (const std::exception& e) {
    return {"拖放收藏网址时出错:"_gbk + e.what()};
  }
}
