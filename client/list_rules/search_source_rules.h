#pragma once
// The user's search sources (searchsource): the statements and checks of their window.
#include <string>
#include <string_view>
#include <vector>

class Connection;

// The encodings a keyword can be sent in, and the kinds a source's items can be stored as.
std::vector<std::string> KeywordEncodings();   // "UTF-8", "GBK"
std::vector<std::string> SearchItemKinds();    // "新闻", "博客", "论坛", "贴吧", "微信"

struct SearchSourceEntry {
  std::string name;
  std::string searchurl;  // normalised
  std::string kwcode = "UTF-8";
  std::string newstype;
  bool enabled = true;
};

// The checks on a tidied name and template: both present, the template holds {keyword}
// and more than a scheme. "" when they pass.
std::string SearchEntryProblem(const std::string& name, const std::string& searchurl);
// "http://" in front unless the template names http:// or https:// (any case). The case
// of the rest is kept: paths and query values of search services can depend on it.
std::string NormaliseSearchUrl(std::string_view searchurl);

std::string SearchSourceGridSql();
// Inserts a source unless its name or template is known; the message tells why not.
std::string AddSearchSource(Connection& conn, const SearchSourceEntry& entry);
// Updates row `id` unless another row holds the name or template.
std::string UpdateSearchSource(Connection& conn, int id, const SearchSourceEntry& entry);
