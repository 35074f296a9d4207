// TfrmOrderPage ("订阅网页管理"): the subscribed pages window.
#include "client/dialogs/subscribed_pages_window.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/app/app_context.h"
#include "client/app/collector_control.h"
#include "client/dialogs/subscription_columns_window.h"
#include "client/dialogs/site_dialog.h"
#include "client/dialogs/collection_mode_picker.h"
#include "client/list_rules/name_rules.h"
#include "client/list_rules/order_rules.h"
#include "client/app/prompts.h"
#include "client/widgets/batch_command.h"
#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"

namespace {

std::vector<GridColumn> PageColumns() {
  using K = GridColumn::Kind;
  using F = GridColumn::Footer;
  return {
      {"chk", "  ", 21, K::Tick},
      {"webname", "网页名"_gbk, 120, K::Text, F::Label, "网站数 "_gbk},
      {"website", "网         址"_gbk, 220, K::Text, F::Count},
      {"topname", "栏目名称"_gbk, 80},
      {"cjfs", "采集方式"_gbk, 65},
      {"isvalid", "启用"_gbk, 40, K::Check},
      {"cjdt", "采集时间"_gbk, 120},
  };
}

GridListShape PagesShape() {
  return {.objectName = "frmOrderPage",
          .caption = "订阅网页管理"_gbk,
          .names = kNamedListButtons,
          .list = ListKind::Subscriptions,
          .addCaption = "新增订阅网页"_gbk,
          .editCaption = "修改订阅网页"_gbk,
          .deleteCaption = "删除订阅网页"_gbk,
          .table = "orderpage",
          .nameField = "webname",
          .deleteQuestion = "您确定要删除订阅网页："_gbk,
          .deleteTitle = "删除订阅网页确认"_gbk,
          .nothingToEnable = "请先勾选需要批量修改启用状态的订阅网页!"_gbk,
          .enablePicker = "批改订阅网页启用状态"_gbk,
          .okLog = "订阅网站修改，重启采集程序:"_gbk};
}

}  // namespace

TfrmOrderPage::TfrmOrderPage(Connection& conn, QWidget* parent) : GridListWindow(conn, PagesShape(), parent) {
  columnFilter_ = NamedList(this, "ComboBox1", {});
  auto* columns = NamedButton(this, "btnColumns", "管理栏目"_gbk);
  name_ = new QLineEdit(this);
  name_->setObjectName("Edit1");
  mode_ = NamedList(this, "ComboBox2", {"全部"_gbk, "快速采集"_gbk, "极速采集"_gbk});
  state_ = NamedList(this, "ComboBox3", {"全部"_gbk, "已启用"_gbk, "未启用"_gbk});
  auto* find = NamedButton(this, "btnSearch", "检索"_gbk);
  MakeTickRowAndGrid(PageColumns());
  const RowButtons row = MakeRowButtons();
  auto* batchColumn = NamedButton(this, "btnBatchColumn", "批改订阅栏目"_gbk);
  auto* batchMode = NamedButton(this, "btnBatchMode", "批改采集方式"_gbk);
  auto* batchEnabled = MakeBatchEnabledButton();
  auto* ok = MakeOkButton();

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(FromGbk("栏目设置："_gbk), this));
  top->addWidget(columnFilter_, 1);
  top->addWidget(columns);
  auto* box = new QGroupBox(FromGbk("检索条件"_gbk), this);
  auto* boxRow = new QHBoxLayout(box);
  boxRow->addWidget(new QLabel(FromGbk("网页名:"_gbk), box));
  boxRow->addWidget(name_, 1);
  boxRow->addWidget(new QLabel(FromGbk("采集方式："_gbk), box));
  boxRow->addWidget(mode_);
  boxRow->addWidget(new QLabel(FromGbk("启用状态："_gbk), box));
  boxRow->addWidget(state_);
  boxRow->addWidget(find);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(box);
  FinishLayout(layout, ButtonGrid({{row.add, row.edit, row.del, ok}, {batchColumn, batchMode, batchEnabled}}), 740,
               580);

  connect(columnFilter_, &QComboBox::currentIndexChanged, this, [this] { ColumnFilterChanged(); });
  connect(columns, &QPushButton::clicked, this, &TfrmOrderPage::ColumnsClick);
  connect(find, &QPushButton::clicked, this, &TfrmOrderPage::SearchClick);
  connect(batchColumn, &QPushButton::clicked, this, &TfrmOrderPage::BatchColumnClick);
  connect(batchMode, &QPushButton::clicked, this, &TfrmOrderPage::BatchModeClick);
  grid_->AddMenuItem("新增订阅网页"_gbk, [this] { AddClick(); });
  grid_->AddMenuItem("修改订阅网页&"_gbk, [this] { EditClick(); });
  grid_->AddMenuItem("删除订阅网页&"_gbk, [this] { DeleteClick(); });
  AddTickMenuItems();
  grid_->AddMenuItem("批改订阅栏目&"_gbk, [this] { BatchColumnClick(); });

  grid_->Load(conn_, OrderPageGridSql());
  FillColumnList();
}

void TfrmOrderPage::FillColumnList() {
  QSignalBlocker block(columnFilter_);
  std::vector<std::string> names{"全部"_gbk};
  for (const auto& c : ColumnNames(conn_)) names.push_back(c);
  FillList(columnFilter_, names);
}

void TfrmOrderPage::ColumnFilterChanged() { grid_->Load(conn_, OrderPageFilterSql(ListText(columnFilter_))); }

void TfrmOrderPage::SearchClick() {
  std::string name = TrimText(ToGbk(name_->text()));
  name_->setText(FromGbk(name));
  grid_->Load(conn_, OrderPageSearchSql(name, ListText(mode_), ListText(state_)));
}

void TfrmOrderPage::PrepareSiteDialog(Tfrmaddweb& dialog, const std::string& caption, const std::string& column,
                                      const std::string& mode, bool enabled) {
  dialog.SetCaption(caption);
  dialog.SetNameLabel("网页名；"_gbk);
  dialog.ShowExtraRows();
  dialog.ShowFeedFinder();
  dialog.SetListLabel("栏  目："_gbk);
  dialog.SetListItems(ColumnNames(conn_), column);
  dialog.SetModeItems(PageModeNames(), mode);
  dialog.SetEnabledState(enabled);
}

void TfrmOrderPage::AddClick() {
  if (conn_.Open("select * from ordertop order by iord").IsEmpty()) {
    ShowMessage("订阅栏目尚未设置，请先设置好栏目!"_gbk);
    return;
  }
  Tfrmaddweb dialog(this);
  PrepareSiteDialog(dialog, "新增订阅网页"_gbk, "", "快速采集"_gbk, true);
  if (dialog.exec() != QDialog::Accepted) return;
  PageEntry e{dialog.Name(), dialog.Address(), dialog.ListText(), dialog.ModeText(), dialog.EnabledState()};
  if (Refused(AddOrderPage(conn_, e))) return;
  RowAdded();
}

void TfrmOrderPage::EditClick() {
  int row = grid_->CurrentRow();
  if (row < 0) return;
  Tfrmaddweb dialog(this);
  dialog.SetEntry(grid_->Text(row, "webname"), grid_->Text(row, "website"));
  PrepareSiteDialog(dialog, "修改订阅网页"_gbk, grid_->Text(row, "topname"), grid_->Text(row, "cjfs"),
                    grid_->Bool(row, "isvalid"));
  if (dialog.exec() != QDialog::Accepted) return;
  PageEntry e{dialog.Name(), dialog.Address(), dialog.ListText(), dialog.ModeText(), dialog.EnabledState()};
  if (Refused(UpdateOrderPage(conn_, grid_->Int(row, "id"), e))) return;
  grid_->SetText(row, "webname", e.name);
  grid_->SetText(row, "website", e.address);
  grid_->SetText(row, "topname", e.column);
  grid_->SetText(row, "cjfs", e.cjfs);
  grid_->SetBool(row, "isvalid", e.enabled);
  changed_ = true;
}

void TfrmOrderPage::BatchColumnClick() {
  TfrmEditCJFS picker(this);
  picker.SetCaption("批量修改订阅栏目"_gbk);
  picker.SetLabel("栏目名称"_gbk);
  picker.SetItems(ColumnNames(conn_), 0);
  changed_ |= RunBatch(
      grid_, "请先勾选需要批量修改所属栏目的网页!"_gbk, [&](int) { return picker.exec() == QDialog::Accepted; },
      [&](int r) {
        conn_.Execute("update orderpage set topid=" + std::to_string(ColumnIdOf(conn_, picker.Text())) +
                      " where id=" + grid_->Text(r, "id"));
        grid_->SetText(r, "topname", picker.Text());
      });
}

void TfrmOrderPage::BatchModeClick() {
  TfrmEditCJFS picker(this);
  picker.RemoveItem(0);  // no "深度采集" for subscribed pages
  picker.Select(0);
  changed_ |= RunBatch(
      grid_, "请先勾选需要批量修改采集方式的订阅网页!"_gbk, [&](int) { return picker.exec() == QDialog::Accepted; },
      [&](int r) {
        conn_.Execute("update orderpage set cjfs=" + Q(picker.Text()) + " where id=" + grid_->Text(r, "id"));
        grid_->SetText(r, "cjfs", picker.Text());
      });
}

void TfrmOrderPage::ColumnsClick() {
  {
    TfrmOrderCls window(conn_, this);
    window.exec();
  }
  FillColumnList();
}

void OpenOrderPageManager(QWidget* parent, Connection& conn) {
  TfrmOrderPage window(conn, parent);
  window.exec();
  if (!window.Changed()) return;
  FillSubscriptionTree("");
  StartCollector();
}

void OpenOrderColumnManager(QWidget* parent, Connection& conn) {
  {
    TfrmOrderCls window(conn, parent);
    window.exec();
  }
  FillSubscriptionTree("");
}
