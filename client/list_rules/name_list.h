#pragma once
// The three small named lists the user keeps: keyword categories (clstab),
// subscription columns (OrderTop) and source groups (webgroup). They share the
// same commands (add, rename, delete while nothing depends on the row, and for
// the first two a display order); a NameListKind says which table and which words.
#include <string>

class Connection;

struct NameListKind {
  std::string table;         // "clstab"
  std::string idField;       // "clsid"
  std::string nameField;     // "cls"
  bool ordered = false;      // has iord
  std::string listSql;       // the window's list query
  std::string emptyMessage;  // "分类栏目名不能为空!"
  std::string addDuplicate;  // prefix of "...[" + name + "]已经存在,不能重复!"
  std::string renameDuplicate;
  std::string renameError;    // "修改分类栏目名出错:"
  std::string dependantsSql;  // + id (or quoted name), a row means "cannot delete"
  bool dependantsByName = false;
  std::string dependantsPrefix;  // message = prefix + name + suffix
  std::string dependantsSuffix;
  std::string addTitle, addPrompt, renameTitle, renamePrompt;  // input boxes
  std::string caption, gridTitle;
};

const NameListKind& CategoryList();
const NameListKind& ColumnList();
const NameListKind& GroupList();

// Outcome of a command: a message to show (empty when none) and whether the table changed.
struct ListOutcome {
  std::string message;
  bool changed = false;
};

// Next display order: max(iord) + 1, where a missing maximum counts as 1.
int NextOrder(Connection& conn, const NameListKind& kind);
ListOutcome AddName(Connection& conn, const NameListKind& kind, const std::string& typed);
ListOutcome RenameName(Connection& conn, const NameListKind& kind, int id, const std::string& oldName,
                       const std::string& typed);
ListOutcome DeleteName(Connection& conn, const NameListKind& kind, int id, const std::string& name);
// Swaps the display order of two rows.
void SwapOrder(Connection& conn, const NameListKind& kind, int idA, int idB);
