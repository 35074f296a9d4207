#include "common/util/ini.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <vector>

#include "common/core/gbk.h"

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::string IniPath(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder + "news.ini";
  return folder + "/news.ini";
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // A file saved by an editor as UTF-8 (with or without its byte-order mark)
  // reads as the GBK it was meant to be; a GBK file is seldom valid UTF-8.
  if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) lines[0].erase(0, 3);
  bool wide = false, utf8 = true;
  for (const auto& l : lines) {
    wide = wide || std::any_of(l.begin(), l.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    utf8 = utf8 && IsValidUtf8(l);
  }
  if (wide && utf8)
    for (auto& l : lines) l = Utf8ToGbk(l);
  return lines;
}

// "[name]" gives name; other lines give false.
bool SectionName(const std::string& line, std::string& name) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  name = Trim(t.substr(1, close - 1));
  return true;
}

// "key=value" gives key and value; other lines give false.
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return !key.empty() && key[0] != ';';
}

bool Same(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

std::string ReadIniSetting(const std::string& folder, const std::string& section, const std::string& key) {
  bool inSection = false;
  for (const auto& line : ReadLines(IniPath(folder))) {
    std::string name, k, v;
    if (SectionName(line, name)) {
      inSection = Same(name, section);
    } else if (inSection && KeyValue(line, k, v) && Same(k, key)) {
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
      return RepairGbk(v);  // the file is edited by hand
    }
  }
  return {};
}

void WriteIniSetting(const std::string& folder, const std::string& section, const std::string& key,
                     const std::string& value) {
  std::string path = IniPath(folder);
  std::vector<std::string> lines = ReadLines(path);
  std::string entry = key + "=" + value;
  int sectionStart = -1;
  int lastInSection = -1;  // last non-blank line of the section
  bool done = false;
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    std::string name, k, v;
    if (SectionName(lines[i], name)) {
      if (sectionStart >= 0) break;  // the section ended
      if (Same(name, section)) {
        sectionStart = static_cast<int>(i);
        lastInSection = sectionStart;
      }
    } else if (sectionStart >= 0) {
      if (KeyValue(lines[i], k, v) && Same(k, key)) {
        lines[i] = entry;
        done = true;
      } else if (!Trim(lines[i]).empty()) {
        lastInSection = static_cast<int>(i);
      }
    }
  }
  if (!done) {
    if (sectionStart >= 0) {
      lines.insert(lines.begin() + lastInSection + 1, entry);
    } else {
      if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
      lines.push_back("[" + section + "]");
      lines.push_back(entry);
    }
  }
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    for (const auto& l : lines) out << l << "\r\n";
    if (!out) return;
  }
  std::rename(tmp.c_str(), path.c_str());
}
