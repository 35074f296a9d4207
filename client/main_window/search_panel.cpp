/*
 * Turns the search panel's fields into a SQL condition fragment, and splits the title box into
 * words. ComposeSearchFilter starts with a date range covering whole days, then adds optional
 * title, source-kind, keyword, source and per-word title conditions. The keyword and source-kind
 * conditions are skipped for subscriptions, and the mode chooses which columns the title words are
 * searched in.
 */
#include "client/main_window/search_panel.h"

#include "common/core/gbk.h"
#include "common/store/connection.h"

std::string TrimBlanks(const std::string& text) {
  const char* ws = " \t\r\n";
  const auto first = text.find_first_not_of(ws);
  // For example, "  ab \t" gives "ab", and a string of blanks gives an empty one.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(ws) - first + 1);
}

namespace {
// Full-width spaces to blanks, walking whole GBK characters.
std::string FullWidthSpacesToBlanks(const std::string& text) {
  const std::string wide = "　"_gbk;
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // A byte at 0x81 or above starts a two-byte GBK character unless it is the last byte.
    // Comparing only at character starts stops the full-width space from matching across two
    // characters.
    const bool lead = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size();
    if (lead && text.compare(i, wide.size(), wide) == 0) {
      out += ' ';
      i += 2;
    } else if (lead) {
      out.append(text, i, 2);
      i += 2;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string CollapseDoubleBlanks(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // This is a single pass, so "a   b" becomes "a  b"; SplitTitleWords still splits it correctly
    // because empty words are dropped.
    if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ') ++i;
  }
  return out;
}
}  // namespace

std::vector<std::string> SplitTitleWords(const std::string& text) {
  const std::string prepared = CollapseDoubleBlanks(FullWidthSpacesToBlanks(text));
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  auto flush = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (size_t i = 0; i < prepared.size(); ++i) {
    const char c = prepared[i];
    // A two-byte character goes into the word whole, so its second byte is never taken for a quote
    // or a blank.
    if (static_cast<unsigned char>(c) >= 0x81 && i + 1 < prepared.size()) {
      word.append(prepared, i++, 2);
    } else if (c == '"') {
      // An unmatched quote makes the rest of the text a single word.
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      flush();
    } else {
      word += c;
    }
  }
  flush();
  return words;
}

std::string ComposeSearchFilter(SearchPanelInput& in) {
  const bool subscriptions = in.kindBox == "所有订阅"_gbk;
  // The end day is moved one day later and compared with "<", so every time on the end day is
  // included.
  std::string f = " and dtime>=#" + FormatDate(in.startDate) + "# and dtime<#" +
                  FormatDate(in.endDate.DateOnly().AddDays(1)) + "# ";
  if (in.titleChoice == "标题包含关键词"_gbk)
    f += " and instr(1,LCase(title),LCase('<em>'),0)<>0 ";
  else if (in.titleChoice == "新消息"_gbk)
    f += " and zt=0 ";
  if (!subscriptions) {
    if (in.sourceChoice == "自定义信息源网站"_gbk)
      f += " and userdefine=true ";
    else if (in.sourceChoice == "非自定义信息源"_gbk)
      f += " and userdefine=false ";
  }
  in.keyword = TrimBlanks(in.keyword);
  // The keyword condition applies only outside subscriptions.
  if (!in.keyword.empty() && !subscriptions) f += " and keyword=" + Q(in.keyword);
  in.source = TrimBlanks(in.source);
  if (!in.source.empty()) f += " and  instr(1,LCase(source),LCase(" + Q(in.source) + "),0)<>0 ";
  in.titleWords = TrimBlanks(in.titleWords);
  if (!in.titleWords.empty()) {
    // Each word adds its own "and", so an item must contain every word.
    for (const auto& word : SplitTitleWords(in.titleWords)) {
      const std::string q = Q(word);
      if (subscriptions)
        f += " and   instr(1,LCase(title),LCase(" + q + "),0)<>0 ";
      else if (in.weibo)
        f += " and  ( instr(1,LCase(bt),LCase(" + q + "),0)<>0 or instr(1,LCase(nrzy),LCase(" + q + "),0)<>0)";
      else
        f += " and  ( instr(1,LCase(bt),LCase(" + q + "),0)<>0 or instr(1,LCase(title),LCase(" + q + "),0)<>0)";
    }
  }
  return f;
}
