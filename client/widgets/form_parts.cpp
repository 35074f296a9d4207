#include "client/widgets/form_parts.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "common/qt/gbk_qt.h"

QPushButton* NamedButton(QWidget* parent, const char* objectName, const std::string& caption) {
  auto* b = new QPushButton(FromGbk(caption), parent);
  b->setObjectName(objectName);
  b->setAutoDefault(false);
  return b;
}

QLabel* NamedLabel(QWidget* parent, const char* objectName, const std::string& caption) {
  auto* l = new QLabel(FromGbk(caption), parent);
  l->setObjectName(objectName);
  return l;
}

QComboBox* NamedList(QWidget* parent, const char* objectName, const std::vector<std::string>& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(objectName);
  FillList(c, items);
  return c;
}

void FillList(QComboBox* list, const std::vector<std::string>& items) {
  list->clear();
  for (const auto& item : items) list->addItem(FromGbk(item));
  if (list->count() > 0) list->setCurrentIndex(0);
}

bool SelectEntry(QComboBox* list, const std::string& text) {
  int at = list->findText(FromGbk(text), Qt::MatchExactly);
  list->setCurrentIndex(at >= 0 ? at : (list->count() > 0 ? 0 : -1));
  return at >= 0;
}

std::string ListText(const QComboBox* list) { return ToGbk(list->currentText()); }

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QWidget* button : buttons) row->addWidget(button);
  return row;
}

QGridLayout* ButtonGrid(std::initializer_list<std::initializer_list<QWidget*>> rows) {
  auto* grid = new QGridLayout;
  int row = 0;
  for (const auto& buttons : rows) {
    int column = 0;
    for (QWidget* button : buttons) grid->addWidget(button, row, column++);
    ++row;
  }
  return grid;
}

QHBoxLayout* OkCancelRow(QDialog* dialog, const std::string& okCaption, const std::string& cancelCaption) {
  auto* ok = NamedButton(dialog, "BitBtn1", okCaption);
  auto* cancel = NamedButton(dialog, "BitBtn2", cancelCaption);
  ok->setDefault(true);
  auto* row = ButtonRow({ok, cancel});
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return row;
}
