/*
 * Turns the collector's "host" rows into the status bar's trouble notice. ReadCollectTrouble keeps
 * the hosts marked "failing" or "backoff" and builds the GBK count text. AddCollectTroubleLabel
 * re-runs that read when created and on each timer tick, and sets the label's text, tooltip and
 * visibility from it.
 */
#include "client/main_window/collect_trouble.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <exception>

#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/util/collect_state.h"

CollectTrouble ReadCollectTrouble(Connection& db) {
  CollectTrouble trouble;
  std::vector<CollectState> hosts;
  try {
    hosts = ReadCollectStates(db, "host");
  } catch (const std::exception&) {
    return trouble;
  }
  for (const CollectState& host : hosts)
    if (host.state == "failing" || host.state == "backoff")
      trouble.details.push_back(host.detail.empty() ? host.name : host.detail);
  if (!trouble.details.empty())
    trouble.text = "采集受阻: "_gbk + std::to_string(trouble.details.size()) + " 个网站无法访问"_gbk;
  return trouble;
}

QLabel* AddCollectTroubleLabel(QStatusBar* bar, Connection& db) {
  auto* label = new QLabel(bar);
  label->setObjectName("CollectTrouble");
  label->setStyleSheet("color: #b00000;");
  label->setVisible(false);
  bar->addPermanentWidget(label);
  auto show = [label, &db] {
    const CollectTrouble trouble = ReadCollectTrouble(db);
    label->setText(FromGbk(trouble.text));
    QString tip;
    for (const std::string& line : trouble.details) tip += (tip.isEmpty() ? "" : "\n") + FromGbk(line);
    label->setToolTip(tip);
    label->setVisible(!trouble.text.empty());
  };
  // The timer is a child of the label and dies with it; `db` is captured by reference, so the
  // connection must outlive the label.
  auto* timer = new QTimer(label);
  QObject::connect(timer, &QTimer::timeout, label, show);
  timer->start(15000);
  show();
  return label;
}
