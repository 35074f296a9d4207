/*
 * Keeps a single wait box, held in a QPointer. The pointer reads null once the box is destroyed.
 * ShowWaitBox creates the box lazily and reuses it afterwards. The setters find the label and bar
 * by object name, and each change calls repaint, which paints at once, so updates appear even
 * while the caller keeps the event loop busy. HideWaitBox clears the pointer before closing and
 * deleting the box.
 */
#include "client/app/wait_box.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"

namespace {
QPointer<QWidget> g_box;

QWidget* CreateBox() {
  // No parent, frameless, on top and a tool window, so the box floats above whatever window is
  // active.
  auto* box = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
  box->setObjectName("MsgFrm");
  box->setFixedSize(393, 54);
  auto* outer = new QVBoxLayout(box);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QFrame(box);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  outer->addWidget(panel);
  auto* inner = new QVBoxLayout(panel);
  inner->setContentsMargins(6, 4, 6, 4);
  auto* label = new QLabel(FromGbk("正在导入数据，请稍候..."_gbk), panel);
  label->setObjectName("LblMsg");
  auto* bar = new QProgressBar(panel);
  bar->setObjectName("ProgressBar1");
  bar->setTextVisible(false);
  bar->setMaximumHeight(10);
  inner->addWidget(label);
  inner->addWidget(bar);
  if (const QScreen* screen = QApplication::primaryScreen())
    box->move(screen->geometry().center() - QPoint(393 / 2, 54 / 2));
  return box;
}

void Repaint() {
  if (g_box) g_box->repaint();
}
}  // namespace

void ShowWaitBox() {
  if (!g_box) g_box = CreateBox();
  g_box->show();
  Repaint();
}

void SetWaitText(const std::string& gbkText) {
  if (!g_box) return;
  if (auto* label = g_box->findChild<QLabel*>("LblMsg")) label->setText(FromGbk(gbkText));
  Repaint();
}

void SetWaitProgress(int maximum, int position) {
  if (!g_box) return;
  if (auto* bar = g_box->findChild<QProgressBar*>("ProgressBar1")) {
    // The range is set on every call, so callers may change the maximum between steps: (200, 50)
    // shows a quarter.
    bar->setRange(0, maximum);
    bar->setValue(position);
  }
  Repaint();
}

void HideWaitBox() {
  if (!g_box) return;
  QWidget* box = g_box;
  // Cleared first so WaitBox() and the setters already see no box while close() runs.
  g_box = nullptr;
  box->close();
  delete box;
}

QWidget* WaitBox() { return g_box; }
