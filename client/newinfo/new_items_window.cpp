// TfrmNewinfo ("新消息"): the pop-up list of new items.
#include "client/newinfo/new_items_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QRandomGenerator>
#include <QTimer>
#include <QTreeWidget>

#include "common/qt/gbk_qt.h"

namespace {
// A small white cross on the window's colour: the close picture.
QPixmap ClosePicture() {
  QPixmap pm(25, 25);
  pm.fill(QColor(128, 0, 0));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(8, 8, 17, 17);
  p.drawLine(17, 8, 8, 17);
  return pm;
}
}  // namespace

TfrmNewinfo::TfrmNewinfo(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("frmNewinfo");
  setAttribute(Qt::WA_ShowWithoutActivating);
  qApp->installEventFilter(this);
  setWindowTitle(QStringLiteral("新消息"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(398, 258);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(128, 0, 0));  // maroon
  setPalette(pal);

  Label1 = new QLabel(QStringLiteral("新消息"), this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(16, 8, 73, 16);
  QFont f = Label1->font();
  f.setPointSize(12);
  Label1->setFont(f);
  Label1->setStyleSheet("color: white; background: transparent;");

  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName("ListView1");
  ListView1->setGeometry(2, 27, 393, 228);
  ListView1->setCursor(Qt::PointingHandCursor);
  ListView1->setToolTip(QStringLiteral("双击查看新消息"));
  ListView1->setRootIsDecorated(false);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setColumnCount(2);
  ListView1->setHeaderLabels({QStringLiteral("关键词 / 订阅栏目"), QStringLiteral("提醒内容")});
  ListView1->header()->resizeSection(0, 120);
  ListView1->header()->resizeSection(1, 200);
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    const int index = ListView1->indexOfTopLevelItem(item);
    if (item == nullptr || index < 0 || index >= static_cast<int>(rows_.size())) return;
    emit rowOpened(rows_[static_cast<std::size_t>(index)]);
  });

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  QAction* N1 = PopupMenu1->addAction(QStringLiteral("关闭窗口&"));
  N1->setObjectName("N1");
  connect(N1, &QAction::triggered, this, &TfrmNewinfo::CloseByUser);
  connect(ListView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(at)); });

  auto* Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(372, 0, 25, 25);
  Image1 = new QLabel(Panel1);
  Image1->setObjectName("Image1");
  Image1->setGeometry(0, 0, 25, 25);
  Image1->setPixmap(ClosePicture());
  Image1->setCursor(Qt::PointingHandCursor);
}

void TfrmNewinfo::RefreshList(const std::vector<NewInfoRow>& rows) {
  rows_ = rows;
  ListView1->setUpdatesEnabled(false);
  ListView1->clear();
  for (const NewInfoRow& row : rows_) {
    auto* item = new QTreeWidgetItem(ListView1);
    item->setText(0, FromGbk(row.caption));
    item->setText(1, FromGbk(row.text));
  }
  ListView1->setUpdatesEnabled(true);
  if (rows_.empty()) close();
}

void TfrmNewinfo::PlaceInCorner(const QRect& area) {
  constexpr int kGap = 12;
  move(area.left() + area.width() - width() - kGap, area.top() + area.height() - height() - kGap);
}

void TfrmNewinfo::ShowAndRaise() {
  const QPoint target = pos();
  // A different entrance each time: slide from the right, down, up, fade, or none.
  const int r = QRandomGenerator::global()->bounded(120);
  show();
  raise();
  if (QGuiApplication::platformName() == "offscreen") return;
  auto* anim = new QPropertyAnimation(this, r == 91 ? "windowOpacity" : "pos", this);
  anim->setDuration(500);
  if (r <= 30) {
    anim->setStartValue(target + QPoint(width(), 0));
  } else if (r <= 60) {
    anim->setStartValue(target - QPoint(0, height()));
  } else if (r <= 90) {
    anim->setStartValue(target + QPoint(0, height()));
  } else if (r == 91) {
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
  } else {
    delete anim;
    return;
  }
  if (r != 91) anim->setEndValue(target);
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

TfrmNewinfo* TfrmNewinfo::Find() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() != "frmNewinfo") continue;
    auto* f = qobject_cast<TfrmNewinfo*>(w);
    if (f && (f->isVisible() || f->asideForModal_) && !f->closing_) return f;
  }
  return nullptr;
}

void TfrmNewinfo::mousePressEvent(QMouseEvent* e) {
  // The whole body drags the window.
  dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
  if (childAt(e->position().toPoint()) == Image1) CloseByUser();
}

void TfrmNewinfo::CloseByUser() {
  emit closedByUser();
  close();
}

// A modal dialog shown anywhere in the client sends the window aside; when the
// last one has gone, it comes back where it was.
bool TfrmNewinfo::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type != QEvent::Show && type != QEvent::Hide) || watched == this || !watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  if (!w->isWindow() || !w->isModal()) return false;
  if (type == QEvent::Show && isVisible() && !closing_) {
    asideForModal_ = true;
    hide();
  } else if (type == QEvent::Hide && asideForModal_) {
    QTimer::singleShot(0, this, &TfrmNewinfo::ComeBackAfterModal);
  }
  return false;
}

void TfrmNewinfo::ComeBackAfterModal() {
  if (!asideForModal_ || QApplication::activeModalWidget() != nullptr) return;
  asideForModal_ = false;
  show();
  raise();
}

void TfrmNewinfo::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() & Qt::LeftButton) move(e->globalPosition().toPoint() - dragOffset_);
}

void TfrmNewinfo::closeEvent(QCloseEvent* e) {
  if (closing_ || QGuiApplication::platformName() == "offscreen") {
    e->accept();
    return;
  }
  e->ignore();
  FadeOutAndClose();
}

void TfrmNewinfo::FadeOutAndClose() {
  closing_ = true;
  auto* anim = new QPropertyAnimation(this, "windowOpacity", this);
  anim->setDuration(1000);
  anim->setStartValue(windowOpacity());
  anim->setEndValue(0.0);
  connect(anim, &QPropertyAnimation::finished, this, &QWidget::close);
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}
