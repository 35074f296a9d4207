/*
 * Converts an Access/Jet database into a new SQLite file using mdbtools. ConvertJetDatabase opens
 * the source through OpenJet and reads its catalogue. Inside one SQLite transaction, CopyTable
 * recreates each user table and streams its rows through a prepared insert, counting unconvertible
 * dates in the shared JetConversion. The fixed views are added through the store's Connection only
 * after the Jet handle is closed. IsJetFile and JetTableNames let callers inspect a file before
 * converting it.
 */
#include "client/maintenance/jet_import.h"

#include <mdbtools.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "client/startup/database_probe.h"
#include "common/store/connection.h"

namespace {
// Runs SQL that returns no rows. On failure, the SQLite message is freed and rethrown with the
// statement appended, so the caller sees which statement failed.
void Exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string message = err ? err : "sqlite error";
    sqlite3_free(err);
    throw std::runtime_error(message + ": " + sql);
  }
}

// Double quotes keep Jet names that contain spaces or reserved words valid as SQLite identifiers.
std::string Ident(const std::string& name) { return "\"" + name + "\""; }

// Maps Jet numeric types to SQLite affinities. Every other type, dates and memos included, becomes
// text that compares without regard to ASCII case.
std::string SqlType(const MdbColumn* col) {
  switch (col->col_type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
      return "INTEGER";
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_MONEY:
    case MDB_NUMERIC:
      return "REAL";
    default:
      return "TEXT COLLATE NOCASE";
  }
}

// mdbtools writes a date it cannot convert (before 1899-12-30 or far in the
// future) from an empty time structure: "1900-01-00 00:00:00".
bool IsRealDate(const char* text) {
  int y, m, d, h, mi, s;
  char tail;
  // sscanf returns 6 only when nothing follows the seconds. A trailing character is converted as a
  // seventh item, so such text does not count as a date.
  if (std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &m, &d, &h, &mi, &s, &tail) != 6) return false;
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // Day limits come from the month table, with February cut to 28 outside leap years. So
  // 2000-02-29 passes (2000 is divisible by 400), 1900-02-29 fails, and mdbtools' 1900-01-00 fails
  // on d >= 1.
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= (m == 2 && !leap ? 28 : days[m - 1]) &&
         h < 24 && mi < 60 && s < 60 && h >= 0 && mi >= 0 && s >= 0;
}

// The views of the current layout (Jet text, translated by the store).
const char* const kViews[] = {
    " Create view clsnewstab as SELECT clstab.cls, keystrings.keyword,newstab.userdefine, newstab.title,newstab.bt, "
    "newstab.ID, newstab.dtime, newstab.nrzy, newstab.url, newstab.source, newstab.cjdate, newstab.nr, newstab.zt, "
    "clstab.clsid, newstab.newstype   FROM  (keystrings INNER JOIN clstab ON keystrings.clsid = clstab.clsid) INNER "
    "JOIN newstab ON keystrings.keyword = newstab.keyword;",
    "create view vworderpage as select "
    "seltab.chk,OrderPage.id,orderpage.webname,orderpage.isvalid,orderpage.website,orderpage.cjfs,orderpage.cjdt,"
    "OrderTop.topname from seltab,OrderPage  , OrderTop where OrderTop.id=Orderpage.topid ",
    "create view vworder as  SELECT blogstab.title, blogstab.id, blogstab.dtime, blogstab.nrzy, blogstab.url, "
    "blogstab.source, blogstab.zt, vworderpage.webname, vworderpage.website, vworderpage.topname  FROM blogstab INNER "
    "JOIN vworderpage ON blogstab.keyid = vworderpage.id ",
    " Create view  clsfavorpage as SELECT favorPage.id, favorCls.clsname, favorPage.clsid, favorPage.pagetitle, "
    "favorPage.pageurl FROM favorCls INNER JOIN favorPage ON favorCls.id = favorPage.clsid;",
};

// Creates the table from its column list and copies every row. Each column is bound to its own
// MDB_BIND_SIZE buffer, which mdb_fetch_row refills for each row together with its length. That
// lets one prepared insert be reset and rebound per row.
void CopyTable(MdbCatalogEntry* entry, sqlite3* out, JetConversion& result) {
  MdbTableDef* table = mdb_read_table(entry);
  if (!table) return;
  mdb_read_columns(table);
  mdb_rewind_table(table);
  const unsigned n = table->num_cols;
  std::vector<std::unique_ptr<char[]>> values(n);
  std::vector<int> lengths(n);
  std::string create = "create table " + Ident(entry->object_name) + "(";
  std::string insert = "insert into " + Ident(entry->object_name) + " values(";
  for (unsigned i = 0; i < n; ++i) {
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
    const bool autoId = col->is_long_auto;
    // Jet's long autonumber column becomes the SQLite rowid, so the imported rows keep their ids.
    create += (i ? "," : "") + Ident(col->name) + " " +
              (autoId ? std::string("INTEGER PRIMARY KEY AUTOINCREMENT") : SqlType(col));
    insert += i ? ",?" : "?";
    values[i].reset(new char[MDB_BIND_SIZE]);
    mdb_bind_column(table, static_cast<int>(i + 1), values[i].get(), &lengths[i]);
  }
  Exec(out, create + ")");
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(out, (insert + ")").c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(out));
  while (mdb_fetch_row(table)) {
    sqlite3_reset(stmt);
    for (unsigned i = 0; i < n; ++i) {
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
      const int at = static_cast<int>(i + 1);
      // The boolean test comes before the length test, so a boolean column is always stored as 1
      // or 0, never as NULL.
      if (col->col_type == MDB_BOOL) {
        // mdbtools gives booleans as "1"/"0"; Jet's -1 becomes 1.
        sqlite3_bind_int(stmt, at, values[i][0] && std::strcmp(values[i].get(), "0") != 0 ? 1 : 0);
      } else if (lengths[i] == 0) {
        // A length of 0 means mdbtools read no value, so it is stored as NULL rather than as empty
        // text.
        sqlite3_bind_null(stmt, at);
      } else if (col->col_type == MDB_DATETIME) {
        if (IsRealDate(values[i].get())) {
          // SQLITE_TRANSIENT makes SQLite copy the text, because the buffer is overwritten by the
          // next fetch.
          sqlite3_bind_text(stmt, at, values[i].get(), -1, SQLITE_TRANSIENT);
        } else {
          sqlite3_bind_null(stmt, at);
          ++result.emptiedDates;
        }
      } else {
        sqlite3_bind_text(stmt, at, values[i].get(), -1, SQLITE_TRANSIENT);
      }
    }
    // The statement is finalised before throwing. ConvertJetDatabase's handler then closes the
    // connection and deletes the target.
    if (sqlite3_step(stmt) != SQLITE_DONE) {
      const std::string message = sqlite3_errmsg(out);
      sqlite3_finalize(stmt);
      throw std::runtime_error(message);
    }
  }
  sqlite3_finalize(stmt);
  mdb_free_tabledef(table);
}

// Opens the file; Jet 3 text is taken as GBK (the code page of the Chinese
// Windows that wrote the product's old files) instead of mdbtools' default
// Windows-1252. Jet 4 text is Unicode and stays as mdbtools reads it.
MdbHandle* OpenJet(const std::string& path) {
  MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
  if (!mdb) throw std::runtime_error("cannot read " + path);
#if MDBTOOLS_H_HAVE_ICONV_H
  // Only Jet 3 files get the GBK converters. Both directions must open; otherwise any descriptor
  // that did open is closed, and mdbtools keeps its own converters.
  if (IS_JET3(mdb)) {
    const iconv_t in = iconv_open("UTF-8", "GBK"), out = iconv_open("GBK", "UTF-8");
    if (in != reinterpret_cast<iconv_t>(-1) && out != reinterpret_cast<iconv_t>(-1)) {
      // The converters mdbtools set up at open are closed before they are replaced.
      mdb_iconv_close(mdb);
      mdb->iconv_in = in;
      mdb->iconv_out = out;
    } else {
      if (in != reinterpret_cast<iconv_t>(-1)) iconv_close(in);
      if (out != reinterpret_cast<iconv_t>(-1)) iconv_close(out);
    }
  }
#endif
  return mdb;
}

struct MdbCloser {
  void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};

}  // namespace

// Bytes 4 to 18 hold the format signature. A file shorter than 20 bytes leaves part of the zeroed
// buffer unfilled, which matches neither signature, so the result is false.
bool IsJetFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[20] = {};
  in.read(head, sizeof head);
  return std::memcmp(head + 4, "Standard Jet DB", 15) == 0 || std::memcmp(head + 4, "Standard ACE DB", 15) == 0;
}

std::vector<std::string> JetTableNames(const std::string& jetPath) {
  // The deleter closes the handle even when the catalogue read throws.
  std::unique_ptr<MdbHandle, MdbCloser> mdb(OpenJet(jetPath));
  if (!mdb_read_catalog(mdb.get(), MDB_TABLE)) throw std::runtime_error("cannot read the catalogue of " + jetPath);
  std::vector<std::string> names;
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    // System tables are left out, the same filter ConvertJetDatabase uses when copying.
    if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry)) names.push_back(entry->object_name);
  }
  return names;
}

JetConversion ConvertJetDatabase(const std::string& jetPath, const std::string& target) {
  std::error_code ec;
  // The target and its journal files are removed first, so SQLite neither reopens old content nor
  // replays a stale journal into the new file.
  std::filesystem::remove(target, ec);
  RemoveJournalFiles(target);
  JetConversion result;
  std::unique_ptr<MdbHandle, MdbCloser> mdb(OpenJet(jetPath));
  // Dates come out in the exact form that IsRealDate parses.
  mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
  sqlite3* out = nullptr;
  try {
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE)) throw std::runtime_error("cannot read the catalogue of " + jetPath);
    if (sqlite3_open_v2(target.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot create " + target);
    // Wrapping every table in one transaction makes the copy all-or-nothing at the SQLite level.
    Exec(out, "begin");
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
      auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
      if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry)) continue;
      CopyTable(entry, out, result);
    }
    Exec(out, "commit");
    sqlite3_close(out);
    out = nullptr;
  } catch (...) {
    if (out) sqlite3_close(out);
    std::filesystem::remove(target, ec);
    throw;
  }
  // The Jet handle is released before the views are created.
  mdb.reset();
  Connection db(target);
  // Each view is tried on its own, and one whose tables or columns the imported file lacks is
  // skipped silently. vworderpage comes before vworder, which selects from it.
  for (const char* view : kViews) {
    try {
      db.Execute(view);
    } catch (const std::exception&) {
    }
  }
  return result;
}
