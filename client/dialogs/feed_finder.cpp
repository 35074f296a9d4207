#include "client/dialogs/feed_finder.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "client/app/prompts.h"
#include "client/dialogs/feed_choice_dialog.h"
#include "client/list_rules/address_rules.h"
#include "client/widgets/form_parts.h"
#include "collector/feeds/feed_lookup.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"

QPushButton* FeedFinderButton(QWidget* dialog, QLineEdit* address) {
  auto* button = NamedButton(dialog, "btnFindFeed", "发现RSS订阅源…"_gbk);
  button->setToolTip(FromGbk("查找该网页提供的RSS订阅源"_gbk));
  QObject::connect(button, &QPushButton::clicked, dialog, [dialog, address] { FindFeedFor(dialog, address); });
  return button;
}

bool FindFeedFor(QWidget* dialog, QLineEdit* address) {
  const std::string typed = TidyEntry(ToGbk(address->text()));
  if (typed.empty() || NormaliseAddress(typed) == "http://") {
    ShowMessage("请输入网站地址"_gbk);
    return false;
  }
  const std::string url = NormaliseAddress(typed);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const FeedLookup lookup = LookUpFeeds(url);
  QApplication::restoreOverrideCursor();
  if (!lookup.reached) {
    ShowMessage("无法打开该网址："_gbk + url);
    return false;
  }
  if (lookup.isFeed) {
    ShowMessage("该网址本身就是RSS订阅源，采集时将直接读取其中的文章。"_gbk);
    return false;
  }
  if (lookup.feeds.empty()) {
    ShowMessage("该网页没有提供RSS订阅源。"_gbk);
    return false;
  }
  TfrmFeedChoice choice(lookup.feeds, dialog);
  if (choice.exec() != QDialog::Accepted || choice.Chosen() < 0) return false;
  address->setText(FromGbk(lookup.feeds[choice.Chosen()].url));
  return true;
}
