#pragma once
// What follows every change of keywords: the keyword tree is rebuilt (expanding
// `expandCategory` when given), the collector restarted and the items of keywords
// no longer enabled purged, the last two on short-lived threads of their own.
#include <string>

void KeywordFollowUp(const std::string& expandCategory);
