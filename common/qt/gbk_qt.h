#pragma once
// The edge between the programs' text (GB18030 bytes) and Qt's strings.
#include <QString>
#include <string>

QString FromGbk(const std::string& gbk);
std::string ToGbk(const QString& text);
