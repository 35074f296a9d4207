/*
 * Shows one table row per built-in engine and fills it from three sources: BuiltInEngines() gives
 * the rows, the "engine" states from ReadCollectStates give state, times and detail, and
 * EnginesSwitchedOff of the program folder gives the check boxes. Reload rebuilds every cell and
 * is run by the constructor and by the refresh button. Each check cell keeps its engine tag in
 * UserRole. SaveSwitches re-reads the switched-off list and calls SwitchEngine only for the checks
 * that differ from it. OpenEngineStates restarts the collector only when OK saved at least one
 * change.
 */
#include "client/dialogs/engine_states_window.h"

#include <algorithm>

#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "client/app/collector_control.h"
#include "client/widgets/form_parts.h"
#include "collector/admission/built_in_engines.h"
#include "common/core/datetime.h"
#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/qt/gbk_qt.h"
#include "common/util/collect_state.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Column order of the table. kColumns is the count that sizes it, so a new column goes before
// kColumns and needs a header label.
enum Column { kOn, kName, kGroup, kState, kLastOk, kLastFail, kDetail, kColumns };

// Any other string, including the empty state of a default CollectState, shows "尚无记录".
QString StateName(const std::string& state) {
  if (state == "ok") return U("正常");
  if (state == "fallback") return U("改用通用读取");
  if (state == "failed") return U("读不到结果");
  return U("尚无记录");
}

// A zero day count marks a time never recorded and shows as an empty cell.
QString When(DateTime t) { return t.days == 0 ? QString() : QString::fromStdString(FormatDateTime(t)); }

QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // Clears only the editable flag, so the item stays selectable and enabled.
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

}  // namespace

EngineStatesWindow::EngineStatesWindow(Connection& conn, QWidget* parent) : QDialog(parent), conn_(conn) {
  setObjectName("frmEngineStates");
  setWindowTitle(U("采集源状态"));
  auto* note = NamedLabel(this, "lblNote",
                          "内置搜索引擎按各网站结果页面的格式读取结果。页面格式变了，采集程序会改用通用读取；"
                          "长时间读不到结果的引擎可以取消勾选停用，再到“管理搜索源”中添加能用的搜索地址。"_gbk);
  note->setWordWrap(true);
  table_ = new QTableWidget(0, kColumns, this);
  table_->setObjectName("gridEngines");
  table_->setHorizontalHeaderLabels(
      {U("启用"), U("搜索引擎"), U("所属类别"), U("状态"), U("最近成功"), U("最近失败"), U("说明")});
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->horizontalHeader()->setStretchLastSection(true);
  auto* refresh = NamedButton(this, "btnRefresh", "刷  新"_gbk);
  auto* ok = NamedButton(this, "btnOk", "确  定"_gbk);
  auto* cancel = NamedButton(this, "btnCancel", "取  消"_gbk);
  connect(refresh, &QPushButton::clicked, this, &EngineStatesWindow::Reload);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addWidget(table_, 1);
  layout->addLayout(ButtonRow({refresh, ok, cancel}));
  resize(1040, 520);
  // Rows are loaded before the columns are sized, so the widths fit the loaded text; the detail
  // column is left to stretch.
  Reload();
  for (int c : {kOn, kName, kGroup, kState, kLastOk, kLastFail}) table_->resizeColumnToContents(c);
}

void EngineStatesWindow::Reload() {
  std::vector<CollectState> states;
  try {
    states = ReadCollectStates(conn_, "engine");
  } catch (const std::exception&) {
    // no table yet: every engine shows "尚无记录"
  }
  const std::vector<std::string> off = EnginesSwitchedOff(ProgramFolder());
  const std::vector<BuiltInEngine>& engines = BuiltInEngines();
  table_->setRowCount(static_cast<int>(engines.size()));
  for (int r = 0; r < static_cast<int>(engines.size()); ++r) {
    const BuiltInEngine& e = engines[static_cast<std::size_t>(r)];
    CollectState s;
    // Linear search per engine. When several states share a tag the last one wins, and no match
    // leaves the defaults.
    for (const CollectState& found : states)
      if (found.name == e.tag) s = found;
    auto* on = new QTableWidgetItem;
    // No editable flag, so the user can only toggle the check box.
    on->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    const bool isOff = std::find(off.begin(), off.end(), e.tag) != off.end();
    on->setCheckState(isOff ? Qt::Unchecked : Qt::Checked);
    // Keeping the tag in the check cell lets SaveSwitches read it from the table instead of
    // relying on the row order of BuiltInEngines.
    on->setData(Qt::UserRole, QString::fromLatin1(e.tag));
    table_->setItem(r, kOn, on);
    table_->setItem(r, kName, Cell(U(e.name)));
    table_->setItem(r, kGroup, Cell(U(e.setting)));
    // A switched-off engine shows "已停用" in place of its recorded state and gets no colour.
    QTableWidgetItem* state = Cell(isOff ? U("已停用") : StateName(s.state));
    if (!isOff && s.state == "failed") state->setForeground(Qt::red);
    if (!isOff && s.state == "fallback") state->setForeground(QColor(0xb0, 0x60, 0x00));
    table_->setItem(r, kState, state);
    table_->setItem(r, kLastOk, Cell(When(s.lastOk)));
    table_->setItem(r, kLastFail, Cell(When(s.lastFail)));
    QTableWidgetItem* detail = Cell(FromGbk(s.detail));
    // The tooltip shows the full text when the stretched column cuts it off.
    detail->setToolTip(detail->text());
    table_->setItem(r, kDetail, detail);
  }
}

bool EngineStatesWindow::SaveSwitches() {
  const std::string folder = ProgramFolder();
  // The list is read again, so only rows whose check differs from the current file state are
  // written; e.g. an engine that is off in the file and still unchecked is skipped.
  const std::vector<std::string> off = EnginesSwitchedOff(folder);
  bool changed = false;
  for (int r = 0; r < table_->rowCount(); ++r) {
    const std::string tag = table_->item(r, kOn)->data(Qt::UserRole).toString().toStdString();
    const bool on = table_->item(r, kOn)->checkState() == Qt::Checked;
    const bool wasOn = std::find(off.begin(), off.end(), tag) == off.end();
    if (on == wasOn) continue;
    SwitchEngine(folder, tag, on);
    changed = true;
  }
  return changed;
}

void OpenEngineStates(QWidget* parent, Connection& conn) {
  EngineStatesWindow window(conn, parent);
  // SaveSwitches runs only on OK, and the collector restarts only when it reports a change.
  if (window.exec() == QDialog::Accepted && window.SaveSwitches()) StartCollector();
}
