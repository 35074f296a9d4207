/*
 * Builds and runs the statements behind the keyword dialog, the keyword grid and the keyword
 * search, and deletes items (newstab rows) by their keyword. SaveKeyword tidies the typed text
 * with the name_rules helpers, checks keystrings for another row holding the same keyword, looks
 * up the category's clsid, and then edits or appends a row through a Recordset. The grid and
 * search functions only return SQL text for the caller to open. The orphan purge opens its own
 * connection from a StoreLocation, so StartPurgeOrphanItems can hand it to a detached thread.
 */
#include "client/list_rules/keyword_rules.h"

#include <thread>

#include "client/list_rules/name_rules.h"
#include "common/core/gbk.h"
#include "common/store/batched_delete.h"
#include "common/store/purge_due.h"
#include "common/store/connection.h"

// Uses the first matching row. An unknown or empty category name gives 0, and SaveKeyword then
// stores 0 as the clsid.
int CategoryIdOf(Connection& conn, const std::string& category) {
  Recordset rs = conn.Open("select * from clstab where cls=" + Q(category));
  return rs.IsEmpty() ? 0 : rs["clsid"].AsInt();
}

KeywordSaveResult SaveKeyword(Connection& conn, const KeywordEntry& entry) {
  KeywordSaveResult result;
  std::string trimmed = TrimText(entry.typed);
  if (trimmed.empty()) {
    result.message = "关键词不能为空!"_gbk;
    return result;
  }
  result.keyword = NormaliseKeyword(trimmed);
  const std::string& k = result.keyword;
  // Nothing may be left once quotes and question marks are gone ("'?'"): an empty
  // keyword would be stored and never searched.
  if (TrimText(k).empty()) {
    result.message = "关键词不能为空!"_gbk;
    return result;
  }
  try {
    // When modifying, the row itself is excluded, so saving a keyword unchanged is not taken as a
    // duplicate. When adding, any row with the keyword counts.
    std::string probe = entry.id >= 0
                            ? "select id,keyword,clsid,isvalid,source from keystrings where id<>" +
                                  std::to_string(entry.id) + " and keyword=" + Q(k)
                            : "select id,keyword,clsid,isvalid,source from keystrings where   keyword=" + Q(k);
    if (!conn.Open(probe).IsEmpty()) {
      result.message = "关键词["_gbk + k + "]已经存在，不能重复!"_gbk;
      return result;
    }
    int clsid = CategoryIdOf(conn, entry.category);
    // "where 1=2" opens a recordset with the keystrings columns but no rows, so that Append can
    // add the new row.
    Recordset rs = conn.Open(
        entry.id >= 0 ? "select id,keyword,clsid,isvalid,source from keystrings where id=" + std::to_string(entry.id)
                      : std::string("select id,keyword,clsid,isvalid,source from keystrings where 1=2"));
    if (entry.id >= 0) {
      // A modified row that is no longer there is reported as saved under its old id, and nothing
      // is written.
      if (rs.IsEmpty()) {
        result.saved = true;
        result.id = entry.id;
        return result;
      }
      rs.Edit();
    } else {
      rs.Append();
    }
    rs.Set("clsid", clsid);
    rs.Set("keyword", k);
    rs.Set("isvalid", entry.enabled);
    rs.Set("source", entry.source);
    rs.Post();
    // A new row's id comes from the connection after Post. A modified row keeps the id it was
    // given.
    result.id = entry.id >= 0 ? entry.id : static_cast<int>(conn.LastInsertId());
    result.saved = true;
  } catch (const StoreError& e) {
    result.message = "保存关键词时出错:"_gbk + e.what();
  }
  return result;
}

std::string KeywordGridSql(const std::string& category) {
  // The full list is ordered by category, and one category's keywords are ordered by id. seltab is
  // listed without a join condition, which supplies its chk column to each row.
  if (category.empty() || category == "全部"_gbk)
    return "SELECT clstab.cls, clstab.clsid, keystrings.id, keystrings.keyword, keystrings.isvalid, "
           "keystrings.source,  keystrings.cjdt1,keystrings.cjdt2, seltab.chk FROM seltab, clstab INNER JOIN "
           "keystrings ON clstab.clsid=keystrings.clsid order by keystrings.clsid";
  return "SELECT clstab.cls, clstab.clsid, keystrings.id, keystrings.keyword, keystrings.isvalid, "
         "keystrings.source,keystrings.cjdt1,keystrings.cjdt2, seltab.chk FROM seltab, clstab INNER JOIN keystrings "
         "ON clstab.clsid = keystrings.clsid where cls=" +
         Q(category) + " order by keystrings.id ";
}

std::string KeywordSearchSql(const std::string& text, const std::string& state) {
  std::string sql =
      "SELECT clstab.cls, clstab.clsid, keystrings.id, keystrings.keyword, keystrings.isvalid, keystrings.source, "
      "keystrings.cjdt1,keystrings.cjdt2,seltab.chk  FROM seltab, clstab INNER JOIN keystrings ON clstab.clsid = "
      "keystrings.clsid where  1=1 ";
  // The typed text is a literal inside the pattern, quoted like every other text.
  if (!text.empty()) sql += " and keyword like " + Q("%" + text + "%");
  // Any other state, "全部" included, adds no condition on isvalid.
  if (state == "已启用"_gbk)
    sql += " and isvalid=true";
  else if (state == "未启用"_gbk)
    sql += " and isvalid=false";
  sql += " order by keystrings.clsid";
  return sql;
}

void PurgeDisabledKeywordItems(Connection& conn) {
  conn.Execute("delete from newstab where keyword in (select keyword from keystrings where isvalid=false)");
}

void PurgeOrphanItems(const StoreLocation& database) {
  try {
    Connection conn(database);
    // Most changes (a keyword added, a source edited) leave no item without its keyword.
    if (OrphanedItemsDue(conn))
      DeleteInBatches(conn, "newstab", "keyword not in (select keyword from keystrings where isvalid=true )");
  } catch (...) {
  }
}

void StartPurgeOrphanItems(const StoreLocation& database) {
  try {
    // The lambda holds its own copy of database, so the thread does not depend on the caller's
    // object. A thread that cannot be started is ignored.
    std::thread([database] { PurgeOrphanItems(database); }).detach();
  } catch (...) {
  }
}
