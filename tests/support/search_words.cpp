/*
 * Builds the text and the words searched in it. TextLines starts from fixed lines and adds every
 * trimmed line of the real pages and feeds, read in sorted file order. SearchWords adds to its
 * fixed words 300 tries at cutting a run of whole characters from a random line, with a fixed
 * seed, so the same lines always yield the same words.
 */
#include "tests/support/search_words.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "tests/support/real_fixtures.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Tags become line breaks.
std::string WithoutTags(const std::string& page) {
  std::string out;
  bool inTag = false;
  for (char c : page) {
    if (c == '<') inTag = true;
    if (!inTag) out += c;
    // A '>' outside a tag is kept as text, while a '<' is never kept.
    if (c == '>' && inTag) inTag = false, out += '\n';
  }
  return out;
}

}  // namespace

std::string CutChars(const std::string& s, size_t bytes) {
  if (s.size() <= bytes) return s;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

std::vector<std::string> TextLines() {
  std::vector<std::string> lines = {
      "Apple发布iPhone 16，A股市场果链上涨", "美国市场 market report：MARKET up 3.5%",
      "C++ and C# 开发者大会 <b>2024</b>",   "supermarket超市 smarket",
      "it's 5G手机 Wi-Fi 6E",               "Ｑ全角ＡＢＣ字母 ＡＢＣ",
      "上证指数 3000点 SH000001",            "新浪网 Reuters路透 BBC中文网",
  };
  const std::string dir = RealFixturesDir();
  if (dir.empty()) return lines;
  for (const auto& sub : {"", "pages", "feeds"}) {
    if (!fs::is_directory(fs::path(dir) / sub)) continue;
    std::vector<fs::path> files;
    for (const auto& f : fs::directory_iterator(fs::path(dir) / sub))
      if (f.is_regular_file() && f.file_size() < 2000000 &&
          std::set<std::string>{".html", ".xml", ".json", ".txt", ".atom"}.count(f.path().extension()))
        files.push_back(f.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::istringstream text(WithoutTags(ReadFile(f)));
      for (std::string line; std::getline(text, line);) {
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.erase(0, 1);
        // Lines under 6 bytes are dropped, and long ones are cut to 400 bytes on a character
        // boundary.
        if (line.size() >= 6) lines.push_back(CutChars(line, 400));
      }
    }
  }
  return lines;
}

std::vector<std::string> SearchWords(const std::vector<std::string>& lines) {
  std::vector<std::string> words = {"arke", "MARKET", "iphone", "A股", "5G", "C++", "<em>", "em", "2024",
                                    "不存在的词", "Ｑ", "，", "xyzzy", "it's", "市", "市场", "美国市场", ".", "3.5%",
                                    "ＡＢＣ", "超市 s", "t 3", "Wi-Fi", "SH0000"};
  std::mt19937 rnd(4);
  for (int n = 0; n < 300; ++n) {
    const std::string& line = lines[rnd() % lines.size()];
    std::vector<size_t> starts;  // character starts
    for (size_t k = 0; k < line.size(); ++k)
      if ((static_cast<unsigned char>(line[k]) & 0xC0) != 0x80) starts.push_back(k);
    // The end offset closes the last character, so a line of 3 characters has 4 entries and a try
    // asking for 4 or more characters skips it.
    starts.push_back(line.size());
    const size_t chars = 1 + rnd() % 6;
    if (starts.size() <= chars) continue;
    const size_t from = rnd() % (starts.size() - chars);
    std::string w = line.substr(starts[from], starts[from + chars] - starts[from]);
    // Every fourth try is upper-cased byte by byte.
    if (n % 4 == 0) std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return std::toupper(c); });
    words.push_back(w);
  }
  return words;
}
