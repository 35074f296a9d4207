// TfrmSysset (系统设置): the settings dialog.
#include "client/dialogs/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <thread>

#include "client/app/client_settings.h"
#include "client/app/collector_control.h"
#include "client/app/cust_log.h"
#include "client/dialogs/settings_rules.h"
#include "client/newinfo/alert_sound.h"
#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/program_folder.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "common/util/ini.h"
#include "common/util/system.h"

namespace {

template <typename W>
W* Named(W* w, const char* name) {
  w->setObjectName(name);
  return w;
}

QSpinBox* Spin(const char* name, int low, int high, int step = 1) {
  auto* s = Named(new QSpinBox, name);
  s->setRange(low, high);
  s->setSingleStep(step);
  return s;
}

// Selects the item whose text equals the stored text; no selection when none does.
void SelectText(QComboBox* c, const std::string& gbk) { c->setCurrentIndex(c->findText(FromGbk(gbk))); }

// A number field's value under the range rule (a non-number counts as the lower bound).
int SpinValue(const QSpinBox* s) { return ClampToRange(ToGbk(s->cleanText()), s->minimum(), s->maximum()); }

QWidget* Row(std::initializer_list<QWidget*> widgets) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  for (QWidget* x : widgets) l->addWidget(x);
  l->addStretch();
  return w;
}

QLabel* Text(const char* text) { return new QLabel(QString::fromUtf8(text)); }

}  // namespace

TfrmSysset::TfrmSysset(Connection& db, QWidget* parent) : QDialog(parent), db_(db) {
  setObjectName("TfrmSysset");
  setWindowTitle(QStringLiteral("系统设置"));
  BuildUi();
  Fill();
}

void TfrmSysset::BuildUi() {
  // Tab 1: collection.
  SpinEdit4 = Spin("SpinEdit4", 50, 100);
  ComboBox13 = NamedList(this, "ComboBox13", {"只采集一次"_gbk, "每关键词各采集一次"_gbk});
  CheckBox2 = Named(new QCheckBox(QStringLiteral("新闻")), "CheckBox2");
  CheckBox3 = Named(new QCheckBox(QStringLiteral("博客")), "CheckBox3");
  CheckBox4 = Named(new QCheckBox(QStringLiteral("论坛")), "CheckBox4");
  CheckBox5 = Named(new QCheckBox(QStringLiteral("贴吧")), "CheckBox5");
  CheckBox7 = Named(new QCheckBox(QStringLiteral("微博")), "CheckBox7");
  CheckBox9 = Named(new QCheckBox(QStringLiteral("微信")), "CheckBox9");
  SpinEdit5 = Spin("SpinEdit5", 1, 365);
  SpinEdit13 = Spin("SpinEdit13", 1, 1440);
  SpinEdit13->setToolTip(QString::fromUtf8("同一个信息源、订阅网页或搜索源，两次访问至少间隔这么久，以免被网站封禁"));
  ComboBox5 = NamedList(this, "ComboBox5", {"模糊匹配"_gbk, "精准匹配"_gbk});
  ComboBox6 = NamedList(this, "ComboBox6", {"标题匹配"_gbk, "全文匹配"_gbk});
  chk1 = Named(new QCheckBox(QStringLiteral("使用代理服务器：IP：")), "chk1");
  Edit2 = Named(new QLineEdit, "Edit2");
  SpinEdit12 = Spin("SpinEdit12", 1, 600000, 5);
  SpinEdit1 = Spin("SpinEdit1", 1, 600000, 5);
  ComboBox8 = NamedList(this, "ComboBox8", {"不限网站"_gbk, "仅限自定义信息源网站"_gbk});
  ComboBox9 = NamedList(this, "ComboBox9", {"深度采集"_gbk, "快速采集"_gbk});
  ComboBox12 = NamedList(this, "ComboBox12", {"极速采集"_gbk, "快速采集"_gbk});
  CheckBox10 = Named(new QCheckBox(QStringLiteral("调试模式")), "CheckBox10");
  edt1 = Named(new QLineEdit, "edt1");

  auto* tab1 = new QWidget;
  auto* f1 = new QFormLayout(tab1);
  f1->addRow(Text("软件名称："), edt1);
  f1->addRow(Text("不采集标题与已有信息相似度达："), Row({SpinEdit4, Text("% 以上的")}));
  f1->addRow(Text("同一资讯匹配上不同关键词时："), ComboBox13);
  f1->addRow(Text("采集范围："), Row({CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox7, CheckBox9}));
  f1->addRow(Text("信息时效：只保留"), Row({SpinEdit5, Text("天内信息")}));
  f1->addRow(Text("采集间隔：每个信息源每"), Row({SpinEdit13, Text("分钟最多访问一次")}));
  f1->addRow(Text("关键词匹配方式："), ComboBox5);
  f1->addRow(Text("关键词匹配范围："), ComboBox6);
  f1->addRow(chk1, Row({Edit2, Text("端口："), SpinEdit12}));
  QWidget* hidden1 = Row({Text("自动采集时间间隔："), SpinEdit1, Text("秒"), Text("自动采集信息来源："), ComboBox8,
                          Text("自定义信息源网站采集方式："), ComboBox9, Text("订阅新闻采集方式："), ComboBox12});
  f1->addRow(hidden1);
  hidden1->hide();
  CheckBox9->hide();
  f1->addRow(CheckBox10);

  // Tab 2: display.
  SpinEdit2 = Spin("SpinEdit2", 5, 600000);
  SpinEdit3 = Spin("SpinEdit3", 5, 600000);
  ComboBox11 = NamedList(this, "ComboBox11", {"门户网站风格"_gbk, "论坛风格"_gbk});
  ComboBox10 = NamedList(this, "ComboBox10", {"按关键字分组"_gbk, "按栏目混排"_gbk});
  ComboBox4 = NamedList(this, "ComboBox4", {"系统内部"_gbk, "默认浏览器"_gbk, "指定浏览器"_gbk});
  Edit3 = Named(new QLineEdit, "Edit3");
  Edit3->setReadOnly(true);
  Button6 = NamedButton(this, "Button6", "选择浏览器"_gbk);
  ComboBox2 = NamedList(this, "ComboBox2", {"关闭"_gbk, "打开"_gbk});
  ComboBox7 = NamedList(this, "ComboBox7", {"自动弹窗"_gbk, "播放声音"_gbk});
  Button5 = NamedButton(this, "Button5", "试听"_gbk);
  CheckBox1 = Named(new QCheckBox, "CheckBox1");
  CheckBox6 = Named(new QCheckBox, "CheckBox6");
  CheckBox8 = Named(new QCheckBox, "CheckBox8");
  ComboBox1 = NamedList(this, "ComboBox1", {"系统内部"_gbk, "默认浏览器"_gbk});
  SpinEdit6 = Spin("SpinEdit6", 1, 100);

  auto* tab2 = new QWidget;
  auto* f2 = new QFormLayout(tab2);
  f2->addRow(Text("定制新闻首页每栏目显示条数："), Row({SpinEdit2, Text("条")}));
  f2->addRow(Text("单个关键词或栏目混排每页条数："), Row({SpinEdit3, Text("条")}));
  f2->addRow(Text("新闻网页页面风格："), ComboBox11);
  f2->addRow(Text("单个分类栏目显示方式："), ComboBox10);
  f2->addRow(Text("网页打开方式："), Row({ComboBox4, Edit3, Button6}));
  f2->addRow(Text("新消息提醒："), ComboBox2);
  f2->addRow(Text("新消息提醒方式："), Row({ComboBox7, Button5}));
  f2->addRow(Text("显示常用网址："), CheckBox1);
  f2->addRow(Text("股市相关按钮："), CheckBox6);
  f2->addRow(Text("允许内部浏览器下载和播放多媒体："), CheckBox8);
  QWidget* hidden2 = Row({Text("常用网站打开方式："), ComboBox1, Text("左侧导航栏新消息显示条数："), SpinEdit6, Text("条")});
  f2->addRow(hidden2);
  hidden2->hide();

  // Tab 3: other.
  Edit1 = Named(new QLineEdit, "Edit1");
  Edit1->setReadOnly(true);
  Button3 = NamedButton(this, "Button3", "浏览"_gbk);
  Button4 = NamedButton(this, "Button4", "清除"_gbk);
  ComboBox3 = NamedList(this, "ComboBox3", {});
  chk2 = Named(new QCheckBox(QStringLiteral("软件最小化时放到系统托盘")), "chk2");
  auto* tab3 = new QWidget;
  auto* f3 = new QFormLayout(tab3);
  f3->addRow(Text("交易软件："), Row({Edit1, Button3, Button4}));
  f3->addRow(Text("股市行情来源："), ComboBox3);
  f3->addRow(chk2);

  tabs_ = Named(new QTabWidget, "PageControl1");
  tabs_->addTab(tab1, QStringLiteral("采集选项    "));
  tabs_->addTab(tab2, QStringLiteral("显示选项    "));
  tabs_->addTab(tab3, QStringLiteral("其他选项    "));

  Button1 = NamedButton(this, "Button1", "确  定"_gbk);
  Button2 = NamedButton(this, "Button2", "取  消"_gbk);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(Row({Button1, Button2}), 0, Qt::AlignRight);

  // Behaviour.
  connect(Button1, &QPushButton::clicked, this, &TfrmSysset::ConfirmClicked);
  connect(Button2, &QPushButton::clicked, this, [this] {
    accepted_ = false;
    reject();
  });
  connect(chk1, &QCheckBox::toggled, this, [this](bool on) {
    Edit2->setEnabled(on);
    SpinEdit12->setEnabled(on);
  });
  connect(ComboBox4, &QComboBox::currentTextChanged, this,
          [this](const QString& t) { Button6->setEnabled(t == QStringLiteral("指定浏览器")); });
  connect(ComboBox7, &QComboBox::currentTextChanged, this, [this] { UpdateButton5(); });
  connect(Button5, &QPushButton::clicked, this, [] { PlayAlertSound(); });
  connect(Button3, &QPushButton::clicked, this,
          [this] { ChooseProgram(Edit1, QStringLiteral("交易程序 (*.EXE *.LNK *.exe *.lnk *.desktop);;(*)")); });
  connect(Button6, &QPushButton::clicked, this,
          [this] { ChooseProgram(Edit3, QStringLiteral("浏览器程序 (*.EXE *.LNK *.exe *.lnk *.desktop);;(*)")); });
  connect(Button4, &QPushButton::clicked, Edit1, &QLineEdit::clear);
}

void TfrmSysset::Fill() {
  const ClientSettings& s = Settings();
  SpinEdit1->setValue(s.autorefreshtime);
  SpinEdit2->setValue(s.clshomenum);
  SpinEdit3->setValue(s.clsnum);
  SpinEdit4->setValue(s.simnum);
  ComboBox1->setCurrentIndex(s.webopenstyle == "系统内部"_gbk ? 0 : 1);
  try {
    std::string current = s.stockweb;
    for (Recordset rs = db_.Open("select * from stockview order by id "); !rs.Eof(); rs.Next()) {
      ComboBox3->addItem(FromGbk(rs["hqweb"].AsString()));
      if (rs["hqweb"].AsString() == current) ComboBox3->setCurrentIndex(ComboBox3->count() - 1);
    }
    edt1->setText(FromGbk(s.softname));
    CheckBox10->setChecked(QString::fromStdString(s.detail).toUpper() == "YES");
    SelectText(ComboBox13, s.multiKey);
    CheckBox2->setChecked(s.news);
    CheckBox3->setChecked(s.blog);
    CheckBox4->setChecked(s.bbs);
    CheckBox5->setChecked(s.tieba);
    CheckBox7->setChecked(s.weibo);
    CheckBox9->setChecked(s.bweixing);
    SpinEdit5->setValue(s.days);
    SpinEdit13->setValue(s.cjjg);
    SelectText(ComboBox5, s.wbuser);
    SelectText(ComboBox6, s.wbpwd);
    chk1->setChecked(s.bprox);
    Edit2->setText(FromGbk(s.proxip));
    SpinEdit12->setValue(s.proxport);
    SelectText(ComboBox8, s.bk0);
    ComboBox9->setCurrentIndex(s.st0 == 1 ? 1 : 0);
    SelectText(ComboBox12, s.OrderCjfs);
    ComboBox11->setCurrentIndex(s.bbbsStyle ? 1 : 0);
    ComboBox10->setCurrentIndex(s.bClassbyKey ? 0 : 1);
    SelectText(ComboBox4, s.pageopenstyle);
    Edit3->setText(FromGbk(s.explorer));
    ComboBox2->setCurrentIndex(s.newinfo == "打开"_gbk ? 1 : 0);
    SelectText(ComboBox7, s.newstyle);
    CheckBox1->setChecked(s.showweb);
    CheckBox6->setChecked(s.showstock);
    CheckBox8->setChecked(s.multimedia);
    SpinEdit6->setValue(s.newsnum);
    Edit1->setText(FromGbk(s.jysoft));
    chk2->setChecked(s.bicon);
  } catch (const std::exception&) {
    // The dialog opens with what was set so far.
  }
  Edit2->setEnabled(chk1->isChecked());
  SpinEdit12->setEnabled(chk1->isChecked());
  Button6->setEnabled(ComboBox4->currentText() == QStringLiteral("指定浏览器"));

  // The restart request follows the collection controls, connected after filling.
  for (QCheckBox* c : {CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox7, CheckBox9, chk1, CheckBox10})
    connect(c, &QCheckBox::toggled, this, [this] { RequestRestart(); });
  for (QSpinBox* sp : {SpinEdit4, SpinEdit5, SpinEdit13})
    connect(sp, &QSpinBox::valueChanged, this, [this] { RequestRestart(); });
  for (QComboBox* c : {ComboBox5, ComboBox6, ComboBox13})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { RequestRestart(); });
  connect(edt1, &QLineEdit::textEdited, this, [this] { RequestRestart(); });
  Edit2->installEventFilter(this);
  SpinEdit12->installEventFilter(this);
  for (QObject* child : SpinEdit12->children())
    if (auto* w = qobject_cast<QWidget*>(child)) w->installEventFilter(this);
}

bool TfrmSysset::eventFilter(QObject* watched, QEvent* e) {
  // A click into the proxy host or port asks for a restart; typing alone does not.
  if (e->type() == QEvent::MouseButtonPress) RequestRestart();
  return QDialog::eventFilter(watched, e);
}

void TfrmSysset::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  restartRequest_ = false;
  accepted_ = false;
  tabs_->setCurrentIndex(0);
  UpdateButton5();
}

void TfrmSysset::UpdateButton5() { Button5->setVisible(ComboBox7->currentText() == QStringLiteral("播放声音")); }

void TfrmSysset::ChooseProgram(QLineEdit* target, const QString& filter) {
  QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择交易软件"), QString(), filter);
  if (file.isEmpty()) return;
  target->setText(FromGbk(ShortcutTarget(ToGbk(file))));
}

void TfrmSysset::ConfirmClicked() {
  Edit1->setText(Edit1->text().trimmed());
  Edit3->setText(Edit3->text().trimmed());
  SyssetVerdict v = ValidateSysset(ToGbk(Edit1->text()), ToGbk(Edit3->text()), ToGbk(ComboBox4->currentText()));
  if (!v.message.empty()) {
    QMessageBox::information(this, windowTitle(), FromGbk(v.message));
    QLineEdit* field = v.field == SyssetField::TradingProgram ? Edit1 : Edit3;
    if (v.clearField) field->clear();
    if (v.field == SyssetField::Browser) field->setFocus();
    return;
  }
  accepted_ = true;
  accept();
}

void TfrmSysset::ApplyAccepted() {
  if (!accepted_) return;
  ClientSettings& s = Settings();
  const std::string folder = ProgramFolder();
  s.bicon = chk2->isChecked();
  s.softname = ToGbk(edt1->text());
  WriteIniSetting(folder, "sys", "softname", s.softname);
  s.jysoft = ToGbk(Edit1->text().trimmed());
  s.autorefreshtime = SpinValue(SpinEdit1);
  s.clshomenum = SpinValue(SpinEdit2);
  s.clsnum = SpinValue(SpinEdit3);
  s.simnum = SpinValue(SpinEdit4);
  s.days = SpinValue(SpinEdit5);
  s.cjjg = SpinValue(SpinEdit13);
  s.newsnum = SpinValue(SpinEdit6);
  s.proxport = SpinValue(SpinEdit12);
  s.webopenstyle = ToGbk(ComboBox1->currentText());
  s.stockweb = ToGbk(ComboBox3->currentText());
  s.newinfo = ToGbk(ComboBox2->currentText());
  s.multiKey = ToGbk(ComboBox13->currentText());
  s.pageopenstyle = ToGbk(ComboBox4->currentText());
  s.wbuser = ToGbk(ComboBox5->currentText());
  s.wbpwd = ToGbk(ComboBox6->currentText());
  s.newstyle = ToGbk(ComboBox7->currentText());
  s.OrderCjfs = ToGbk(ComboBox12->currentText());
  s.explorer = ToGbk(Edit3->text());
  s.proxip = ToGbk(Edit2->text());
  s.news = CheckBox2->isChecked();
  s.blog = CheckBox3->isChecked();
  s.bbs = CheckBox4->isChecked();
  s.tieba = CheckBox5->isChecked();
  s.weibo = CheckBox7->isChecked();
  s.bweixing = CheckBox9->isChecked();
  s.showweb = CheckBox1->isChecked();
  s.showstock = CheckBox6->isChecked();
  s.multimedia = CheckBox8->isChecked();
  s.st1 = s.multimedia ? 1 : 0;
  s.bprox = chk1->isChecked();
  s.bClassbyKey = ComboBox10->currentIndex() == 0;
  s.bbbsStyle = ComboBox11->currentIndex() != 0;
  s.st0 = ComboBox9->currentIndex() == 1 ? 1 : 2;
  s.detail = CheckBox10->isChecked() ? "Yes" : "NO";
  WriteIniSetting(folder, "sys", "Detail", s.detail);
  try {
    SaveSysset(db_, s);
    if (restartRequest_) {
      CustLog("系统设置修改，重启采集程序:"_gbk);
      StartCollector();
    }
  } catch (const std::exception& e) {
    QMessageBox::warning(this, windowTitle(), FromGbk("保存系统设置出错:"_gbk + e.what()));
  }
}
