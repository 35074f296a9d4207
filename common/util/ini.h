#pragma once
// news.ini in the program folder: "[section]" lines, then "key=value" lines (GBK).
#include <string>
// Empty text for a missing file, section or key. Section and key names ignore ASCII case.
std::string ReadIniSetting(const std::string& folder, const std::string& section, const std::string& key);
// Writes (adds or replaces) one key, keeping every other line of the file as it was.
void WriteIniSetting(const std::string& folder, const std::string& section, const std::string& key,
                     const std::string& value);
