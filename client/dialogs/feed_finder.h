#pragma once
// "发现RSS订阅源…" beside the address of the source and subscription dialogs: looks
// the typed address up in the background; when it is a page that announces feeds,
// offers them and puts the one taken into the address. While it looks, the button
// shows that it is busy and a click on it cancels.
#include <string>

class QLineEdit;
class QPushButton;
class QWidget;

// The button (objectName "btnFindFeed"), wired to FindFeedFor on `address`; `name`,
// when given, receives the found feed's title if it is still empty.
QPushButton* FeedFinderButton(QWidget* dialog, QLineEdit* address, QLineEdit* name = nullptr);
// Returns true when the address was replaced by a feed's.
bool FindFeedFor(QWidget* dialog, QLineEdit* address, QLineEdit* name = nullptr);
// True when the finder established that the address now in the box is a feed.
bool FinderFoundFeed(const QPushButton* button, const QLineEdit* address);
