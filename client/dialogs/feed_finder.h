#pragma once
// "发现RSS订阅源…" beside the address of the source and subscription dialogs: looks
// the typed address up; when it is a page that announces feeds, offers them and puts
// the one taken into the address.
#include <string>

class QLineEdit;
class QPushButton;
class QWidget;

// The button (objectName "btnFindFeed"), wired to FindFeedFor on `address`.
QPushButton* FeedFinderButton(QWidget* dialog, QLineEdit* address);
// Returns true when the address was replaced by a feed's.
bool FindFeedFor(QWidget* dialog, QLineEdit* address);
