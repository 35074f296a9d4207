#pragma once
// TfrmFeedChoice ("发现RSS订阅源"): the feeds a typed page announces, to take one of
// them as the address or to keep the page.
#include <QDialog>
#include <vector>

#include "collector/feeds/feed_discovery.h"

class QListWidget;

class TfrmFeedChoice : public QDialog {
  Q_OBJECT
 public:
  TfrmFeedChoice(const std::vector<AnnouncedFeed>& feeds, QWidget* parent = nullptr);
  // The feed taken; -1 when the page is kept.
  int Chosen() const { return chosen_; }

  void UseClick();

 private:
  QListWidget* list_;
  int chosen_ = -1;
};
