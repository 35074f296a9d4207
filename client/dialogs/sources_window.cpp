// TfrmWebSource ("管理自定义信息源网站"): the information sources window.
#include "client/dialogs/sources_window.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "client/app/collector_control.h"
#include "client/dialogs/source_dialog.h"
#include "client/dialogs/collection_mode_picker.h"
#include "client/dialogs/item_kind_picker.h"
#include "client/dialogs/category_picker.h"
#include "client/dialogs/source_groups_window.h"
#include "client/list_rules/group_sources.h"
#include "client/list_rules/name_rules.h"
#include "client/list_rules/opml_sources.h"
#include "client/list_rules/source_rules.h"
#include "client/app/prompts.h"
#include "client/widgets/batch_command.h"
#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/util/collect_state.h"

namespace {

std::vector<GridColumn> SourceColumns() {
  using K = GridColumn::Kind;
  using F = GridColumn::Footer;
  return {
      {"chk", "  ", 21, K::Tick},
      {"webname", "网站名"_gbk, 110, K::Text, F::Label, "网站数 "_gbk},
      {"website", "网         址"_gbk, 200, K::Text, F::Count},
      {"newstype", "类别"_gbk, 45},
      {"groupname", "分组名"_gbk, 70},
      {"cjfs", "采集方式"_gbk, 65},
      {"isvalid", "启用"_gbk, 40, K::Check},
      {"isfeed", "RSS源"_gbk, 45, K::Check},
      {"cjdt", "采集时间"_gbk, 120},
  };
}

// The edit dialog is preset from the row's own fields. "idepth" and "id" are read from the row
// even though they have no column above. isfeed is not read here, and the dialog sets it again on
// OK.
SourceEntry EntryOfRow(const SelectGrid* grid, int row) {
  SourceEntry e;
  e.name = grid->Text(row, "webname");
  e.address = grid->Text(row, "website");
  e.newstype = grid->Text(row, "newstype");
  e.group = grid->Text(row, "groupname");
  e.enabled = grid->Bool(row, "isvalid");
  e.idepth = grid->Int(row, "idepth");
  return e;
}

// This shape tells GridListWindow which table and name field it works on, and which captions and
// prompts to use for add, edit, delete and the enabled batch.
GridListShape SourcesShape() {
  return {.objectName = "frmWebSource",
          .caption = "管理自定义信息源网站"_gbk,
          .names = kNamedListButtons,
          .list = ListKind::Sources,
          .addCaption = "新增信息源网站"_gbk,
          .editCaption = "修改信息源网站"_gbk,
          .deleteCaption = "删除信息源网站"_gbk,
          .table = "websource",
          .nameField = "webname",
          .deleteQuestion = "您确定要删除网站："_gbk,
          .deleteTitle = "删除信息源网站确认"_gbk,
          .nothingToEnable = "请先勾选需要批量修改启用状态的网站!"_gbk,
          .okLog = "自定义信息源修改，重启采集程序:"_gbk};
}

}  // namespace

// grid_ exists only after MakeTickRowAndGrid, so SetCalculated and the menu items must come after
// that call. FirstPassNote queries the database while the layout is built.
TfrmWebSource::TfrmWebSource(Connection& conn, QWidget* parent) : GridListWindow(conn, SourcesShape(), parent) {
  groupFilter_ = NamedList(this, "ComboBox1", {});
  auto* groups = NamedButton(this, "btnGroups", "管理分组"_gbk);
  auto* note = NamedLabel(this, "Label5", "请别忘了在关键词的采集来源中包含您要的信息源网站所属分组"_gbk);
  note->setStyleSheet("color: red; font-weight: bold");
  name_ = new QLineEdit(this);
  name_->setObjectName("Edit1");
  depth_ = NamedList(this, "ComboBox2", {"全部"_gbk, "快速采集"_gbk, "极速采集"_gbk, "深度采集"_gbk});
  state_ = NamedList(this, "ComboBox3", {"全部"_gbk, "已启用"_gbk, "未启用"_gbk});
  auto* find = NamedButton(this, "btnSearch", "检索"_gbk);
  const std::vector<QPushButton*> opml =
      MakeTickRowAndGrid(SourceColumns(), {{"btnExportOpml", "导出OPML"_gbk}, {"btnImportOpml", "导入OPML"_gbk}});
  // An "idepth" that is missing or empty shows as blank. Otherwise it is read with atoi and named,
  // so "2" shows DepthName(2).
  grid_->SetCalculated("cjfs", [](const GridRow& row) {
    auto it = row.find("idepth");
    return it == row.end() || it->second.empty() ? std::string() : DepthName(std::atoi(it->second.c_str()));
  });
  const RowButtons row = MakeRowButtons();
  auto* batchDepth = NamedButton(this, "btnBatchDepth", "批改采集方式"_gbk);
  auto* batchType = NamedButton(this, "btnBatchType", "批改类别"_gbk);
  auto* batchGroup = NamedButton(this, "btnBatchGroup", "批改分组"_gbk);
  auto* batchEnabled = MakeBatchEnabledButton();
  auto* ok = MakeOkButton();

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(FromGbk("分组设置："_gbk), this));
  top->addWidget(groupFilter_, 1);
  top->addWidget(groups);
  auto* box = new QGroupBox(FromGbk("检索条件"_gbk), this);
  auto* boxRow = new QHBoxLayout(box);
  boxRow->addWidget(new QLabel(FromGbk("网站名:"_gbk), box));
  boxRow->addWidget(name_, 1);
  boxRow->addWidget(new QLabel(FromGbk("采集方式："_gbk), box));
  boxRow->addWidget(depth_);
  boxRow->addWidget(new QLabel(FromGbk("启用状态："_gbk), box));
  boxRow->addWidget(state_);
  boxRow->addWidget(find);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(note);
  // A null result means no note, and nothing is added.
  if (QLabel* tooOld = FirstPassNote()) layout->addWidget(tooOld);
  layout->addWidget(box);
  FinishLayout(layout,
               ButtonGrid({{row.add, row.edit, row.del, ok}, {batchDepth, batchType, batchGroup, batchEnabled}}),
               760, 600);

  connect(groupFilter_, &QComboBox::currentIndexChanged, this, [this] { GroupFilterChanged(); });
  connect(groups, &QPushButton::clicked, this, &TfrmWebSource::GroupsClick);
  connect(find, &QPushButton::clicked, this, &TfrmWebSource::SearchClick);
  connect(opml[0], &QPushButton::clicked, this, &TfrmWebSource::ExportOpmlClick);
  connect(opml[1], &QPushButton::clicked, this, &TfrmWebSource::ImportOpmlClick);
  connect(batchDepth, &QPushButton::clicked, this, &TfrmWebSource::BatchDepthClick);
  connect(batchType, &QPushButton::clicked, this, &TfrmWebSource::BatchTypeClick);
  connect(batchGroup, &QPushButton::clicked, this, &TfrmWebSource::BatchGroupClick);
  grid_->AddMenuItem("新增信息源网站&"_gbk, [this] { AddClick(); });
  grid_->AddMenuItem("修改信息源网站&"_gbk, [this] { EditClick(); });
  grid_->AddMenuItem("删除信息源网站&"_gbk, [this] { DeleteClick(); });
  AddTickMenuItems();
  grid_->AddMenuItem("批改采集方式&"_gbk, [this] { BatchDepthClick(); });
  grid_->AddMenuItem("批发分类栏目&"_gbk, [this] { BatchTypeClick(); });

  // The grid is loaded here, before FillGroupList. The refill blocks the filter's signals and so
  // triggers no load of its own.
  grid_->Load(conn_, WebSourceGridSql(""));
  FillGroupList("全部"_gbk);
}

// Any failure reading the collect states yields no note. A "tooold" row counts only if its name,
// read as a number, is still a websource id. For example, "12" checks id=12 and a non-numeric name
// checks id=0. Matching details are joined by newlines.
QLabel* TfrmWebSource::FirstPassNote() {
  std::vector<CollectState> rows;
  try {
    rows = ReadCollectStates(conn_, "source");
  } catch (const std::exception&) {
    return nullptr;
  }
  std::string text;
  for (const CollectState& row : rows)
    if (row.state == "tooold" &&
        !conn_.Open("select id from websource where id=" + std::to_string(std::atoi(row.name.c_str()))).Eof())
      text += (text.empty() ? "" : "\n") + row.detail;
  if (text.empty()) return nullptr;
  auto* label = NamedLabel(this, "LabelTooOld", text);
  label->setStyleSheet("color: #805000");
  label->setWordWrap(true);
  return label;
}

// The signal blocker keeps the refill from firing currentIndexChanged and reloading the grid.
// Callers reload the grid themselves where needed.
void TfrmWebSource::FillGroupList(const std::string& select) {
  QSignalBlocker block(groupFilter_);
  std::vector<std::string> names{"全部"_gbk};
  for (const auto& g : GroupNames(conn_)) names.push_back(g);
  FillList(groupFilter_, names);
  SelectEntry(groupFilter_, select);
}

void TfrmWebSource::GroupFilterChanged() { grid_->Load(conn_, WebSourceGridSql(ListText(groupFilter_))); }

// The trimmed name is written back so the field shows what was searched. The search uses the name,
// depth and state filters but not the group filter.
void TfrmWebSource::SearchClick() {
  std::string name = TrimText(ToGbk(name_->text()));
  name_->setText(FromGbk(name));
  grid_->Load(conn_, WebSourceSearchSql(name, ListText(depth_), ListText(state_)));
}

// Nothing more happens if the dialog is cancelled or if Refused rejects AddWebSource's result.
// Only a stored source is counted and offered to the keywords.
void TfrmWebSource::AddClick() {
  Tfrmaddsource dialog(conn_, this);
  if (dialog.exec() != QDialog::Accepted || Refused(AddWebSource(conn_, dialog.Entry()))) return;
  RowAdded();
  OfferGroupToKeywords(dialog.Entry().group);
}

// Nothing is asked for an empty group, when keystrings has no rows, or when some keyword already
// collects from the group. The first No leads to the one-category question; a second No leaves
// changed at -1. Any exception ends in a message.
void TfrmWebSource::OfferGroupToKeywords(const std::string& group) {
  try {
    // Without any keyword the line says so itself; nothing to add the group to.
    if (group.empty() || conn_.Open("select id from keystrings").Eof() || AnyKeywordCollectsFrom(conn_, group))
      return;
    const std::string named = "“"_gbk + group + "”"_gbk;
    const std::string caption = "信息源分组"_gbk;
    int changed = -1;
    if (AskYesNo("还没有关键词从分组"_gbk + named + "采集：关键词的采集来源里没有这个分组，新加的网站采集不到任何信息。\n\n"
                 "是否把分组"_gbk + named + "加入所有关键词的采集来源？"_gbk,
                 caption)) {
      changed = AddGroupToKeywords(conn_, group);
    } else if (AskYesNo("是否只把分组"_gbk + named + "加入某个分类的关键词的采集来源？"_gbk, caption)) {
      TfrmeditCLS picker(this);
      picker.FillCategories(conn_);
      if (picker.exec() != QDialog::Accepted) return;
      // The picker lists the categories in this order.
      Recordset rs = conn_.Open("select clsid from clstab order by clsid");
      // The chosen position is found by stepping through the clsid-ordered rows, so picker index 2
      // selects the third clsid. Past the last row nothing changes.
      for (int i = 0; i < picker.Index() && !rs.Eof(); ++i) rs.Next();
      if (rs.Eof()) return;
      changed = AddGroupToKeywords(conn_, group, rs["clsid"].AsInt());
    }
    // A count of 0 still marks changed_ and reports "0".
    if (changed < 0) return;
    changed_ = true;
    ShowMessage("已把分组"_gbk + named + "加入"_gbk + std::to_string(changed) + "个关键词的采集来源。"_gbk);
  } catch (const std::exception& e) {
    ShowMessage("修改关键词的采集来源出错:"_gbk + e.what());
  }
}

// Without a current row nothing opens. After a successful update the row's fields are overwritten,
// including "idepth", which "cjfs" is computed from. The row's "isfeed" is not updated.
void TfrmWebSource::EditClick() {
  int row = grid_->CurrentRow();
  if (row < 0) return;
  Tfrmaddsource dialog(conn_, this);
  dialog.SetEntry(EntryOfRow(grid_, row));
  if (dialog.exec() != QDialog::Accepted) return;
  const SourceEntry& e = dialog.Entry();
  if (Refused(UpdateWebSource(conn_, grid_->Int(row, "id"), e))) return;
  grid_->SetText(row, "webname", e.name);
  grid_->SetText(row, "website", e.address);
  grid_->SetText(row, "newstype", e.newstype);
  grid_->SetText(row, "groupname", e.group);
  grid_->SetText(row, "idepth", std::to_string(e.idepth));
  grid_->SetBool(row, "isvalid", e.enabled);
  changed_ = true;
}

// Every ticked row's update reads the picker's current choice, turned into a stored depth. The
// result of RunBatch is OR-ed into changed_, so an earlier change is never cleared.
void TfrmWebSource::BatchDepthClick() {
  TfrmEditCJFS picker(this);
  changed_ |= RunBatch(
      grid_, "请先勾选需要批量修改采集方式的网站!"_gbk, [&](int) { return picker.exec() == QDialog::Accepted; },
      [&](int r) {
        int depth = DepthOfListIndex(picker.Index());
        // The depth and the row id go into the statement unquoted. The text values in the other
        // batches pass through Q.
        conn_.Execute("update websource set idepth=" + std::to_string(depth) + " where id=" + grid_->Text(r, "id"));
        grid_->SetText(r, "idepth", std::to_string(depth));
      });
}

void TfrmWebSource::BatchTypeClick() {
  TfrmeditNewstype picker(this);
  changed_ |= RunBatch(
      grid_, "请先勾选需要批量修改类别的网站!"_gbk, [&](int) { return picker.exec() == QDialog::Accepted; },
      [&](int r) {
        conn_.Execute("update websource set newstype=" + Q(picker.Text()) + " where id=" + grid_->Text(r, "id"));
        grid_->SetText(r, "newstype", picker.Text());
      });
}

// The choices are the group filter's entries from index 1 on, which skips "全部". The filter list
// must therefore be current, and the first group is preselected.
void TfrmWebSource::BatchGroupClick() {
  TfrmeditNewstype picker(this);
  picker.SetCaption("批量修改网站分组"_gbk);
  picker.SetLabel("分组名："_gbk);
  std::vector<std::string> groups;
  for (int i = 1; i < groupFilter_->count(); ++i) groups.push_back(ToGbk(groupFilter_->itemText(i)));
  picker.SetItems(groups, 0);
  changed_ |= RunBatch(
      grid_, "请先勾选需要批量修改分组的网站!"_gbk, [&](int) { return picker.exec() == QDialog::Accepted; },
      [&](int r) {
        conn_.Execute("update websource set groupname=" + Q(picker.Text()) + " where id=" + grid_->Text(r, "id"));
        grid_->SetText(r, "groupname", picker.Text());
      });
}

// The groups window sits in its own block, so it is destroyed before the grid reloads. Only a
// reported change reloads the last query and refills the filter with the previous selection.
// changed_ is not set here.
void TfrmWebSource::GroupsClick() {
  std::string previous = ListText(groupFilter_);
  bool groupsChanged = false;
  {
    Tfrmgroup window(conn_, this);
    window.exec();
    groupsChanged = window.Changed();
  }
  if (!groupsChanged) return;
  grid_->Load(conn_, grid_->LastSql());
  FillGroupList(previous);
}

void TfrmWebSource::ExportOpmlClick() {
  std::string path = ChooseSaveFile("导出OPML保存为..."_gbk, "OPML文件|*.opml"_gbk);
  if (path.empty()) return;
  // A path without one of the three suffixes gets ".opml", so "feeds" becomes "feeds.opml". The
  // match is case-sensitive except for ".OPML", so "feeds.Opml" becomes "feeds.Opml.opml".
  if (!path.ends_with(".opml") && !path.ends_with(".OPML") && !path.ends_with(".xml")) path += ".opml";
  try {
    const std::string text = SourcesAsOpml(conn_);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Write errors are checked after close, so a failed flush also throws. The path becomes the
    // error text.
    if (!out) throw std::runtime_error(path);
    ShowMessage("导出OPML完成，保存在文件:"_gbk + Utf8ToGbk(path));
  } catch (const std::exception& e) {
    ShowMessage("导出OPML出错："_gbk + e.what());
  }
}

void TfrmWebSource::ImportOpmlClick() {
  const std::string path = ChooseOpenFile("请选择OPML文件..."_gbk, "OPML文件|*.opml;*.xml"_gbk);
  if (path.empty()) return;
  // An unopenable file gives empty bytes, which go to ImportOpmlSources as they are.
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  OpmlImport result;
  try {
    result = ImportOpmlSources(conn_, bytes.str());
  } catch (const std::exception& e) {
    ShowMessage("导入OPML出错:"_gbk + e.what());
    return;
  }
  if (!result.readable) {
    ShowMessage("导入OPML出错，请确认是否有效的OPML文件，未导入任何信息源!"_gbk);
    return;
  }
  // Only an import that added sources reloads the grid, refills the filter and marks changed_. The
  // count message is shown even when nothing was added.
  if (result.added > 0) {
    changed_ = true;
    grid_->Load(conn_, grid_->LastSql());
    FillGroupList(ListText(groupFilter_));
  }
  ShowMessage("导入OPML完成，新增信息源"_gbk + std::to_string(result.added) + "个，"_gbk +
              std::to_string(result.skipped) + "个网址已存在而跳过。"_gbk);
  for (const std::string& group : result.groups) OfferGroupToKeywords(group);
}

// The collector is restarted only when the window reports a change.
void OpenWebSourceManager(QWidget* parent, Connection& conn) {
  TfrmWebSource window(conn, parent);
  window.exec();
  if (window.Changed()) StartCollector();
}
