#pragma once
// The search panel's filter: a fragment of Jet SQL (each condition beginning
// with " and ") that every page builder appends to its item conditions. Every
// typed text is spliced through Q. Text is GBK.
#include <string>
#include <vector>

#include "common/core/datetime.h"

struct SearchPanelInput {
  DateTime startDate;          // DateTimePicker1
  DateTime endDate;            // DateTimePicker2 (the whole day is included)
  std::string titleChoice;     // ComboBox1: "全部", "标题包含关键词", "新消息"
  std::string sourceChoice;    // ComboBox2: "全部", "自定义信息源网站", "非自定义信息源"
  std::string keyword;         // Edit3
  std::string source;          // Edit2
  std::string titleWords;      // Edit1
  std::string kindBox;         // ComboBox3: "所有新闻", "所有微博", "所有订阅" or empty
  bool weibo = false;          // microblog mode before the search
};

// Composes the filter. The three text boxes are trimmed in `in` (the panel shows
// the trimmed text afterwards).
std::string ComposeSearchFilter(SearchPanelInput& in);

// Title words: full-width spaces become blanks, double blanks become one (one
// pass), then words at blanks; a part in double quotes is one word, quotes removed.
std::vector<std::string> SplitTitleWords(const std::string& text);

// Blanks (and tabs, line breaks) cut off both ends.
std::string TrimBlanks(const std::string& text);
