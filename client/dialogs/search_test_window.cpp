#include "client/dialogs/search_test_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "client/widgets/form_parts.h"
#include "collector/search/search_preview.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"

SearchTestWindow::SearchTestWindow(const std::string& sourceName, const SearchPreview& preview, QWidget* parent)
    : QDialog(parent) {
  setObjectName("frmSearchTest");
  setWindowTitle(FromGbk("测试搜索源："_gbk + sourceName));
  auto* address = NamedLabel(this, "LblUrl", "请求地址："_gbk + preview.url);
  address->setTextInteractionFlags(Qt::TextSelectableByMouse);
  address->setWordWrap(true);
  auto* summary = NamedLabel(this, "LblSummary", PreviewSummary(preview));
  summary->setWordWrap(true);
  summary->setStyleSheet(preview.rows.empty() ? "color: red; font-weight: bold" : "font-weight: bold");

  auto* table = new QTableWidget(static_cast<int>(preview.rows.size()), 4, this);
  table->setObjectName("ResultGrid");
  table->setHorizontalHeaderLabels({FromGbk("标题"_gbk), FromGbk("链接地址"_gbk), FromGbk("日期"_gbk), FromGbk("说明"_gbk)});
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->verticalHeader()->setVisible(false);
  table->setAlternatingRowColors(true);
  for (int r = 0; r < static_cast<int>(preview.rows.size()); ++r) {
    const PreviewRow& row = preview.rows[static_cast<std::size_t>(r)];
    const std::string cells[] = {row.title, row.link, row.date, row.verdict};
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(FromGbk(cells[c]));
      item->setToolTip(item->text());
      if (!row.wouldStore) item->setForeground(Qt::gray);
      table->setItem(r, c, item);
    }
  }
  table->setColumnWidth(0, 300);
  table->setColumnWidth(1, 250);
  table->setColumnWidth(2, 150);
  table->setWordWrap(false);
  table->horizontalHeader()->setStretchLastSection(true);

  auto* close = NamedButton(this, "btnClose", "关  闭"_gbk);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = ButtonRow({close});
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(address);
  layout->addWidget(summary);
  layout->addWidget(table, 1);
  layout->addLayout(buttons);
  resize(900, 520);
}
