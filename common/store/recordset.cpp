/*
 * Gives a query's rows in one of two forms: forward-only, where each field is read lazily from a
 * stream as the cursor advances, or buffered, where every row sits in memory under a movable
 * position. Only the buffered form can be changed. Set stages values in the current row, converted
 * to the base table's column types and marked as changed, and Edit keeps a copy of the row before
 * any change. Post then writes the staged row to the base table as a bound INSERT or UPDATE, and
 * Cancel undoes it in memory. Delete issues its DELETE at once and drops the row from the buffer.
 */
#include "common/store/recordset.h"

#include <strings.h>

#include <algorithm>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/recordset_impl.h"
#include "common/store/store_engine.h"

namespace {

// The sizes are compared first because strncasecmp looks only at a.size() bytes, so without that
// check "id" would match "idx".
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The value as the column stores it: date-times as full text, booleans as 1/0.
Value ForColumn(const std::string& type, const Value& v, const std::string& column) {
  const auto& raw = v.raw();
  if (Contains(type, "date") || Contains(type, "time")) {
    if (auto s = std::get_if<std::string>(&raw)) {
      std::string trimmed = *s;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(trimmed.begin());
      // A blank or all-space text becomes an empty Value rather than failing to parse.
      if (trimmed.empty()) return Value();
      DateTime t;
      // The error names the column and the untrimmed text given.
      if (!ParseDateTime(trimmed, t))
        throw StoreError(Utf8ToGbk("数据类型不匹配: ") + column + "=" + *s);
      return Value(t);
    }
    // A number is taken as the DateTime's own numeric value, with no parsing.
    if (auto d = std::get_if<double>(&raw)) return Value(DateTime{*d});
    if (auto i = std::get_if<std::int64_t>(&raw)) return Value(DateTime{static_cast<double>(*i)});
    return v;
  }
  // "TRUE" in any case, "1" and "-1" give true. Any other text, such as "yes", gives false.
  if (type == "bit" || Contains(type, "bool")) {
    if (auto i = std::get_if<std::int64_t>(&raw)) return Value(*i != 0);
    if (auto d = std::get_if<double>(&raw)) return Value(*d != 0);
    if (auto s = std::get_if<std::string>(&raw))
      return Value(strcasecmp(s->c_str(), "true") == 0 || *s == "-1" || *s == "1");
  }
  return v;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

[[noreturn]] void ForwardOnly() { throw StoreError(Utf8ToGbk("记录集只能向前移动")); }
[[noreturn]] void NotUpdatable() { throw StoreError(Utf8ToGbk("该查询不能更新")); }

}  // namespace

Recordset::Impl::~Impl() { EndStream(); }

void Recordset::Impl::EndStream() {
  stream.reset();
  streamEnd = true;
}

// On a stream error the stream is ended before rethrowing, so Eof reports true and no further Read
// touches it. After a successful step the loaded flags are cleared, so each field of the new row
// is read afresh.
void Recordset::Impl::Step() {
  bool more = false;
  try {
    more = stream->Next();
  } catch (const StoreError&) {
    EndStream();
    throw;
  }
  if (more) {
    std::fill(loaded.begin(), loaded.end(), 0);
    return;
  }
  EndStream();
}

const Value& Recordset::Impl::StreamField(int index) const {
  // Each field is read from the stream at most once per row and cached in current.
  if (!loaded[index]) {
    stream->Read(index, current[index]);
    loaded[index] = 1;
  }
  return current[index];
}

int Recordset::Impl::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < names.size(); ++i)
    if (SameName(names[i], name)) return static_cast<int>(i);
  return -1;
}

Recordset::Recordset() : impl_(std::make_unique<Impl>()) {}
Recordset::Recordset(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

bool Recordset::Eof() const {
  if (impl_->forward) return impl_->streamEnd;
  return impl_->rows.empty() || impl_->cur >= static_cast<int>(impl_->rows.size());
}
bool Recordset::Bof() const {
  // In forward mode Bof is true only when the stream ended before any row was walked.
  if (impl_->forward) return IsEmpty();
  return impl_->rows.empty() || impl_->cur < 0;
}
bool Recordset::IsEmpty() const {
  if (impl_->forward) return impl_->streamEnd && impl_->walked == 0;
  return impl_->rows.empty();
}
// In forward mode First is allowed only before the first Next, and then does nothing.
void Recordset::First() {
  if (impl_->forward) {
    if (impl_->walked > 0) ForwardOnly();
    return;
  }
  impl_->cur = 0;
}
void Recordset::Last() {
  if (impl_->forward) ForwardOnly();
  impl_->cur = static_cast<int>(impl_->rows.size()) - 1;
}
void Recordset::Next() {
  if (impl_->forward) {
    if (impl_->streamEnd) return;
    ++impl_->walked;
    impl_->Step();
    return;
  }
  // The position stops one past the last row, which is where Eof holds.
  if (impl_->cur < static_cast<int>(impl_->rows.size())) ++impl_->cur;
}
void Recordset::Prior() {
  if (impl_->forward) ForwardOnly();
  // The position stops at -1, where Bof holds.
  if (impl_->cur >= 0) --impl_->cur;
}
// A stream's length is not known in advance, so forward mode reports -1.
int Recordset::RecordCount() const { return impl_->forward ? -1 : static_cast<int>(impl_->rows.size()); }
int Recordset::RecNo() const {
  // Forward mode counts the rows walked, so after two Next calls the number is 3, and it becomes 0
  // once the stream ends.
  if (impl_->forward) return impl_->streamEnd ? 0 : impl_->walked + 1;
  if (impl_->rows.empty()) return 0;
  // The number is clamped into 1..size. For example, cur=-1 gives 1, and cur=size (past the end)
  // gives size.
  int n = impl_->cur + 1;
  if (n < 1) n = 1;
  if (n > static_cast<int>(impl_->rows.size())) n = static_cast<int>(impl_->rows.size());
  return n;
}
void Recordset::MoveTo(int recNo) {
  if (impl_->forward) ForwardOnly();
  // There is no bounds check here. A number outside 1..size leaves Eof or Bof true, so field
  // access throws.
  impl_->cur = recNo - 1;
}

int Recordset::FieldCount() const { return static_cast<int>(impl_->names.size()); }
std::string Recordset::FieldName(int index) const { return impl_->names.at(index); }
bool Recordset::HasField(std::string_view name) const { return impl_->IndexOf(name) >= 0; }
int Recordset::FieldIndex(std::string_view name) const { return impl_->IndexOf(name); }

Field Recordset::operator[](std::string_view name) const {
  int i = impl_->IndexOf(name);
  if (i < 0) throw StoreError(Utf8ToGbk("字段不存在: ") + std::string(name));
  return FieldAt(i);
}

Field Recordset::FieldAt(int index) const {
  if (index < 0 || index >= FieldCount()) throw StoreError("field index out of range");
  if (Eof() || Bof()) throw StoreError(Utf8ToGbk("没有当前记录"));
  if (impl_->forward) return Field(&impl_->StreamField(index), impl_->isDate[index]);
  return Field(&impl_->rows[impl_->cur][index], impl_->isDate[index]);
}

void Recordset::Append() {
  if (impl_->forward) NotUpdatable();
  // A pending edit or append is posted first, so at most one row is staged at a time.
  if (impl_->mode != Impl::Mode::None) Post();
  impl_->rows.emplace_back(impl_->names.size());
  impl_->cur = static_cast<int>(impl_->rows.size()) - 1;
  impl_->mode = Impl::Mode::Appending;
  impl_->changed.assign(impl_->names.size(), false);
}

void Recordset::Edit() {
  if (impl_->forward) NotUpdatable();
  // A second Edit during an edit does nothing and keeps the first snapshot. Without a current
  // record it throws.
  if (impl_->mode != Impl::Mode::None) return;
  if (Eof() || Bof()) throw StoreError(Utf8ToGbk("没有当前记录"));
  // This snapshot is what Post matches in its WHERE and what Cancel restores.
  impl_->original = impl_->rows[impl_->cur];
  impl_->changed.assign(impl_->names.size(), false);
  impl_->mode = Impl::Mode::Editing;
}

namespace {

// Recordset names are GBK while the catalogue's names are UTF-8, hence the conversion. The result
// is nullptr for a column that the base table lacks, such as a computed one, and Post and Delete
// skip such columns.
const Connection::ColumnInfo* FindColumn(const std::vector<Connection::ColumnInfo>& cols, const std::string& gbkName) {
  std::string name = GbkToUtf8(gbkName);
  for (const auto& c : cols)
    if (SameName(c.name, name)) return &c;
  return nullptr;
}

}  // namespace

// Recordset is a friend of Connection; these reach its private catalogue and writers.
void Recordset::Set(std::string_view name, Value v) {
  int i = impl_->IndexOf(name);
  if (i < 0) throw StoreError(Utf8ToGbk("字段不存在: ") + std::string(name));
  // Set without a prior Edit or Append starts an edit implicitly, which throws when there is no
  // current record.
  if (impl_->mode == Impl::Mode::None) Edit();
  // Values are converted only when the recordset has a base table and a connection; otherwise they
  // are stored as given.
  if (!impl_->baseTable.empty() && impl_->connection) {
    const auto& cols = impl_->connection->TableColumns(impl_->baseTable);
    if (const auto* c = FindColumn(cols, impl_->names[i])) v = ForColumn(c->type, v, impl_->names[i]);
  }
  impl_->rows[impl_->cur][i] = std::move(v);
  impl_->changed[i] = true;
}

void Recordset::Post() {
  Impl& r = *impl_;
  if (r.mode == Impl::Mode::None) return;
  if (r.baseTable.empty() || !r.connection) NotUpdatable();
  Connection& conn = *r.connection;
  const std::string table = r.baseTable;
  const auto cols = conn.TableColumns(table);  // a copy: the catalogue cache may change below
  std::vector<Value>& row = r.rows[r.cur];

  if (r.mode == Impl::Mode::Appending) {
    std::string names, marks;
    std::vector<Value> values;
    for (size_t i = 0; i < r.names.size(); ++i) {
      const auto* c = FindColumn(cols, r.names[i]);
      // Only changed base-table columns are inserted, and the rest take the table's defaults. When
      // none changed, the statement is DEFAULT VALUES.
      if (!c || !r.changed[i]) continue;
      names += (values.empty() ? "" : ",") + Quoted(c->name);
      marks += values.empty() ? "?" : ",?";
      values.push_back(row[i]);
    }
    std::string sql = values.empty() ? "INSERT INTO " + Quoted(table) + " DEFAULT VALUES"
                                     : "INSERT INTO " + Quoted(table) + " (" + names + ") VALUES (" + marks + ")";
    conn.ExecuteBound(sql, values);
    // Read the stored row back: the new id and the column defaults.
    std::vector<std::string> read;
    std::vector<size_t> where;
    // The index of each base column in the recordset is kept in where, so the values read back
    // land in their own columns.
    for (size_t i = 0; i < r.names.size(); ++i)
      if (const auto* c = FindColumn(cols, r.names[i])) {
        read.push_back(c->name);
        where.push_back(i);
      }
    if (!read.empty()) {
      std::vector<Value> stored = conn.ReadInsertedRow(table, read);
      for (size_t k = 0; k < stored.size(); ++k) row[where[k]] = stored[k];
    }
  } else {
    std::string sets, cond;
    std::vector<Value> values;
    for (size_t i = 0; i < r.names.size(); ++i) {
      const auto* c = FindColumn(cols, r.names[i]);
      if (!c || !r.changed[i]) continue;
      sets += (values.empty() ? "" : ",") + Quoted(c->name) + "=?";
      values.push_back(row[i]);
    }
    // An edit that changed no base column issues no UPDATE but still ends the edit.
    if (!values.empty()) {
      // By primary key when the query holds it, otherwise by every original value.
      const Connection::ColumnInfo* key = nullptr;
      int keyIndex = -1;
      for (size_t i = 0; i < r.names.size() && !key; ++i)
        if (const auto* c = FindColumn(cols, r.names[i]); c && c->primaryKey) {
          key = c;
          keyIndex = static_cast<int>(i);
        }
      if (key) {
        cond = Quoted(key->name) + "=?";
        // The key is taken from the original row, so an edit that changes the key still finds the
        // stored row.
        values.push_back(r.original[keyIndex]);
      } else {
        for (size_t i = 0; i < r.names.size(); ++i) {
          const auto* c = FindColumn(cols, r.names[i]);
          if (!c) continue;
          // IS rather than = is used so that NULL originals also match.
          cond += (cond.empty() ? "" : " AND ") + Quoted(c->name) + " IS ?";
          values.push_back(r.original[i]);
        }
        if (cond.empty()) cond = "1";
      }
      conn.ExecuteBound("UPDATE " + Quoted(table) + " SET " + sets + " WHERE " + cond, values);
    }
  }
  // Leaving mode None means a later Set starts a new edit with a fresh snapshot.
  r.mode = Impl::Mode::None;
  r.changed.clear();
  r.original.clear();
}

void Recordset::Cancel() {
  Impl& r = *impl_;
  if (r.mode == Impl::Mode::Appending) {
    r.rows.erase(r.rows.begin() + r.cur);
    // After removing the last row, the position rests at size, which is Eof.
    if (r.cur >= static_cast<int>(r.rows.size())) r.cur = static_cast<int>(r.rows.size());
  } else if (r.mode == Impl::Mode::Editing) {
    r.rows[r.cur] = r.original;
  }
  r.mode = Impl::Mode::None;
  r.changed.clear();
  r.original.clear();
}

void Recordset::Delete() {
  if (impl_->forward) NotUpdatable();
  Impl& r = *impl_;
  // Staged changes are dropped first, so the row is identified by its stored values. A cancelled
  // append can leave no current record, and then Delete throws.
  if (r.mode != Impl::Mode::None) Cancel();
  if (Eof() || Bof()) throw StoreError(Utf8ToGbk("没有当前记录"));
  if (r.baseTable.empty() || !r.connection) NotUpdatable();
  Connection& conn = *r.connection;
  const auto cols = conn.TableColumns(r.baseTable);
  const std::vector<Value>& row = r.rows[r.cur];
  std::string cond;
  std::vector<Value> values;
  // Only the first primary-key column in the recordset is used.
  for (size_t i = 0; i < r.names.size(); ++i)
    if (const auto* c = FindColumn(cols, r.names[i]); c && c->primaryKey) {
      cond = Quoted(c->name) + "=?";
      values.push_back(row[i]);
      break;
    }
  if (cond.empty()) {
    for (size_t i = 0; i < r.names.size(); ++i) {
      const auto* c = FindColumn(cols, r.names[i]);
      if (!c) continue;
      cond += (cond.empty() ? "" : " AND ") + Quoted(c->name) + " IS ?";
      values.push_back(row[i]);
    }
  }
  // A row with no base-table column cannot be identified, so it is refused.
  if (cond.empty()) NotUpdatable();
  conn.ExecuteBound("DELETE FROM " + Quoted(r.baseTable) + " WHERE " + cond, values);
  // The position now points at the following row, or at Eof when the last row was deleted.
  r.rows.erase(r.rows.begin() + r.cur);
}
