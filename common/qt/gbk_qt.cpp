#include "common/qt/gbk_qt.h"

#include "common/core/gbk.h"

QString FromGbk(const std::string& gbk) { return QString::fromStdString(GbkToUtf8(gbk)); }

// Typed or pasted text may hold NUL characters; they become '?' like any byte that is no character.
std::string ToGbk(const QString& text) { return RepairGbk(Utf8ToGbk(text.toStdString())); }
