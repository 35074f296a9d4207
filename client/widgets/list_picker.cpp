#include "client/widgets/list_picker.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"

ListPicker::ListPicker(const std::string& caption, const std::string& label, const std::vector<std::string>& items,
                       int selected, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(FromGbk(caption));
  label_ = NamedLabel(this, "Label1", label);
  list_ = NamedList(this, "ComboBox1", items);
  Select(selected);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(label_);
  row->addWidget(list_, 1);
  layout->addLayout(row);
  layout->addLayout(OkCancelRow(this, "确     定"_gbk, "取　消"_gbk));
  setFixedSize(sizeHint().expandedTo(QSize(300, 120)));
}

void ListPicker::SetCaption(const std::string& caption) { setWindowTitle(FromGbk(caption)); }
void ListPicker::SetLabel(const std::string& label) { label_->setText(FromGbk(label)); }

void ListPicker::SetItems(const std::vector<std::string>& items, int selected) {
  FillList(list_, items);
  Select(selected);
}

void ListPicker::RemoveItem(int index) { list_->removeItem(index); }

void ListPicker::Select(int index) {
  if (index >= 0 && index < list_->count()) list_->setCurrentIndex(index);
}

std::string ListPicker::Text() const { return ListText(list_); }
int ListPicker::Index() const { return list_->currentIndex(); }
