#pragma once
// What a view shows in place of a page that did not load: a short text saying so,
// the address, the reason in plain words and a link that tries the address again.
#include <QString>

class QWebEngineLoadingInfo;

// A load the view itself gave up for another (a new address, a stop): not an error.
bool IsAbortedLoad(const QWebEngineLoadingInfo& info);
// The reason of a failed load in plain words, with the engine's own code behind it.
QString LoadErrorReason(const QWebEngineLoadingInfo& info);
// The error page; the address is shown and linked as text, nothing of it runs.
QString LoadErrorPage(const QString& address, const QString& reason);
