#include "client/startup/splash.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

#include "client/app/client_settings.h"
#include "client/app/cust_log.h"
#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/qt/gbk_qt.h"
#include "common/util/ini.h"
#include "common/util/system.h"

// Not kept on top: while it fades out, the main window showing the first page
// comes up above it.
TflashFrm::TflashFrm() : QWidget(nullptr, Qt::FramelessWindowHint) {
  setObjectName("flashFrm");
  setFixedSize(958, 281);
  setStyleSheet("QWidget#flashFrm { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #fdf6e3, stop:1 #f4c7a1); }");
  auto* l = new QVBoxLayout(this);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setStyleSheet("color: red; font-weight: bold; font-size: 48px;");
  Label1->setAlignment(Qt::AlignCenter);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  l->addStretch();
  l->addWidget(Label1);
  l->addStretch();
  l->addWidget(ProgressBar1);
  if (const QScreen* screen = QApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

void TflashFrm::Start() {
  show();
  ResetCustLog();
  CustLog("启动:"_gbk);
  Settings().softname = ReadIniSetting(ProgramFolder(), "sys", "softname");
  Label1->setText(FromGbk(Settings().softname + "V" + ProgramVersion()));
  QApplication::processEvents();
}

void TflashFrm::SetProgress(int position) {
  ProgressBar1->setValue(position);
  QApplication::processEvents();
}

void TflashFrm::FadeAndClose() {
  auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
  fade->setDuration(1000);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  connect(fade, &QPropertyAnimation::finished, this, &QWidget::deleteLater);
  fade->start();
}
