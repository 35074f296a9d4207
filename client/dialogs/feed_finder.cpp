#include "client/dialogs/feed_finder.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "client/app/prompts.h"
#include "client/dialogs/feed_choice_dialog.h"
#include "client/list_rules/address_rules.h"
#include "client/widgets/form_parts.h"
#include "collector/feeds/feed_lookup.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"

namespace {

constexpr char kFeedAddress[] = "foundFeedAddress";  // button property: the address found to be a feed
constexpr char kBusy[] = "findingFeed";               // button property: a look-up runs

// Runs the look-up on a thread of its own and waits for it in a local event loop,
// so the window keeps painting and the button keeps taking clicks. The button
// reads "正在查找… 取消" with moving dots meanwhile; clicking it, or closing the
// window, stops the wait and abandons the request in flight (the site is not kept
// waiting on a connection nobody reads). Nothing when cancelled.
std::optional<FeedLookup> LookUpInBackground(QWidget* dialog, QPushButton* button, const std::string& url) {
  // Touched on this thread only: the answer is posted here by the look-up thread.
  struct Wait {
    QEventLoop* loop = nullptr;
    std::optional<FeedLookup> lookup;
    std::atomic<bool> cancel{false};  // read by the look-up thread
  };
  auto wait = std::make_shared<Wait>();
  QEventLoop loop;
  wait->loop = &loop;
  std::thread([wait, url] {
    FeedLookup found = LookUpFeeds(url, kFeedLookupTimeoutMs, &wait->cancel);
    QMetaObject::invokeMethod(qApp, [wait, found = std::move(found)] {
      if (!wait->loop) return;  // cancelled: nobody waits for this answer
      wait->lookup = found;
      wait->loop->quit();
    });
  }).detach();

  const QString caption = button->text();
  int dots = 0;
  auto show = [&] {
    button->setText(FromGbk("正在查找"_gbk) + QString(".").repeated(dots++ % 3 + 1) + FromGbk(" 取消"_gbk));
  };
  show();
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, show);
  tick.start(400);
  button->setProperty(kBusy, true);
  QObject::connect(button, &QPushButton::clicked, &loop, &QEventLoop::quit);
  if (auto* box = qobject_cast<QDialog*>(dialog)) QObject::connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
  loop.exec();
  wait->loop = nullptr;
  if (!wait->lookup) wait->cancel = true;
  button->setProperty(kBusy, false);
  button->setText(caption);
  return wait->lookup;
}

}  // namespace

QPushButton* FeedFinderButton(QWidget* dialog, QLineEdit* address, QLineEdit* name) {
  auto* button = NamedButton(dialog, "btnFindFeed", "发现RSS订阅源…"_gbk);
  button->setToolTip(FromGbk("查找该网页提供的RSS订阅源"_gbk));
  // The style pads a caption this long by a few pixels only, so the text would touch
  // the frame: room of about one character on either side, as the short captions have.
  const QFontMetrics metrics = button->fontMetrics();
  button->setMinimumWidth(metrics.horizontalAdvance(button->text()) + 2 * metrics.height());
  QObject::connect(button, &QPushButton::clicked, dialog, [dialog, address, name, button] {
    if (button->property(kBusy).toBool()) return;  // this click cancels the running look-up
    FindFeedFor(dialog, address, name);
  });
  return button;
}

bool FindFeedFor(QWidget* dialog, QLineEdit* address, QLineEdit* name) {
  auto* button = dialog->findChild<QPushButton*>("btnFindFeed");
  const std::string typed = TidyEntry(ToGbk(address->text()));
  if (typed.empty() || NormaliseAddress(typed) == "http://") {
    ShowMessage("请输入网站地址"_gbk);
    return false;
  }
  const std::string url = NormaliseAddress(typed);
  std::optional<FeedLookup> answer;
  if (button) {
    answer = LookUpInBackground(dialog, button, url);
  } else {
    answer = LookUpFeeds(url);
  }
  if (!answer) return false;  // cancelled
  const FeedLookup& lookup = *answer;
  auto found = [&](const std::string& feedUrl, const std::string& title) {
    if (button) button->setProperty(kFeedAddress, FromGbk(feedUrl));
    if (name && name->text().trimmed().isEmpty() && !title.empty()) name->setText(FromGbk(title));
  };
  if (lookup.timedOut) {
    ShowMessage("该网址在"_gbk + std::to_string(kFeedLookupTimeoutMs / 1000) + "秒内没有应答，查找已超时："_gbk + url);
    return false;
  }
  if (!lookup.reached) {
    ShowMessage("无法打开该网址："_gbk + url);
    return false;
  }
  if (lookup.isFeed) {
    found(ToGbk(address->text().trimmed()), lookup.title);
    ShowMessage("该网址本身就是RSS订阅源，采集时将直接读取其中的文章。"_gbk);
    return false;
  }
  if (lookup.feeds.empty()) {
    ShowMessage("该网页没有提供RSS订阅源。"_gbk);
    return false;
  }
  TfrmFeedChoice choice(lookup.feeds, dialog);
  if (choice.exec() != QDialog::Accepted || choice.Chosen() < 0) return false;
  const AnnouncedFeed& taken = lookup.feeds[choice.Chosen()];
  address->setText(FromGbk(taken.url));
  found(taken.url, taken.title);
  return true;
}

bool FinderFoundFeed(const QPushButton* button, const QLineEdit* address) {
  if (!button) return false;
  const QString feed = button->property(kFeedAddress).toString();
  return !feed.isEmpty() && feed == address->text().trimmed();
}
