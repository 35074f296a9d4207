#include "client/webview/pseudo_link.h"

#include <cctype>

namespace {
bool StartsNoCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= text.size()) return false;
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}
}  // namespace

PseudoLink ParsePseudoLink(const std::string& address) {
  struct Rule {
    const char* prefix;
    PseudoLinkKind kind;
    bool named;
  };
  static const Rule rules[] = {
      {"CLASS:", PseudoLinkKind::Class, true},   {"KEYWORD:", PseudoLinkKind::Keyword, true},
      {"BBS:ALL", PseudoLinkKind::BbsAll, false}, {"BBS:NEW", PseudoLinkKind::BbsNew, false},
      {"BBS:WEB", PseudoLinkKind::BbsWeb, false}, {"FIRST", PseudoLinkKind::First, false},
      {"NEXT", PseudoLinkKind::Next, false},      {"PRIOR", PseudoLinkKind::Prior, false},
      {"LAST", PseudoLinkKind::Last, false},      {"WINDOW:", PseudoLinkKind::Window, true},
  };
  for (const auto& rule : rules) {
    if (!StartsNoCase(address, rule.prefix)) continue;
    PseudoLink link{rule.kind, {}};
    if (rule.named) link.name = address.substr(std::char_traits<char>::length(rule.prefix));
    return link;
  }
  return {};
}

const std::vector<std::string>& PseudoLinkSchemes() {
  static const std::vector<std::string> schemes = {"class", "keyword", "bbs", "first", "prior", "next", "last", "window"};
  return schemes;
}
