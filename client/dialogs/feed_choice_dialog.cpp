/*
 * Lists the announced feeds one per line as title, bracketed type and address, using "(无标题)" for
 * an empty title, and returns the row picked through Chosen(). The use button and a double-click
 * both go through UseClick, which records the current row and accepts. Keeping the page rejects
 * and leaves Chosen() at -1. Row indexes follow the order of the feeds vector passed in.
 */
#include "client/dialogs/feed_choice_dialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/widgets/form_parts.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"

TfrmFeedChoice::TfrmFeedChoice(const std::vector<AnnouncedFeed>& feeds, QWidget* parent) : QDialog(parent) {
  setObjectName("frmFeedChoice");
  setWindowTitle(FromGbk("发现RSS订阅源"_gbk));
  auto* label = new QLabel(FromGbk("该网页提供以下RSS订阅源，选用订阅源后将直接读取其中的文章："_gbk), this);
  label->setWordWrap(true);
  list_ = new QListWidget(this);
  list_->setObjectName("lstFeeds");
  for (const AnnouncedFeed& feed : feeds) {
    const std::string title = feed.title.empty() ? "(无标题)"_gbk : feed.title;
    list_->addItem(FromGbk(title + "  [" + feed.type + "]  " + feed.url));
  }
  // Selects the first feed so that UseClick has a row; with an empty list currentRow stays -1.
  list_->setCurrentRow(0);
  auto* use = NamedButton(this, "btnUseFeed", "使用所选订阅源"_gbk);
  auto* keep = NamedButton(this, "btnKeepPage", "保留原网页"_gbk);
  use->setDefault(true);
  auto* buttons = ButtonRow({use, keep});
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  resize(560, 260);
  connect(use, &QPushButton::clicked, this, &TfrmFeedChoice::UseClick);
  connect(keep, &QPushButton::clicked, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { UseClick(); });
}

void TfrmFeedChoice::UseClick() {
  chosen_ = list_->currentRow();
  // With no current row the dialog stays open.
  if (chosen_ < 0) return;
  accept();
}
