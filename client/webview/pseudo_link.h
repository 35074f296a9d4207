#pragma once
// The pseudo-links of generated pages ("CLASS:name", "KEYWORD:name", "BBS:ALL",
// "BBS:NEW", "BBS:WEB", "FIRST:1", "PRIOR:1", "NEXT:1", "LAST:1", and "WINDOW:name"
// of the first-start guide, which opens a management window): the words are
// compared ignoring case; anything else is an ordinary link.
#include <string>
#include <vector>

enum class PseudoLinkKind { None, Class, Keyword, BbsAll, BbsNew, BbsWeb, First, Prior, Next, Last, Window };

struct PseudoLink {
  PseudoLinkKind kind = PseudoLinkKind::None;
  std::string name;  // CLASS:, KEYWORD: and WINDOW: the name behind the colon (GBK)
};

// `address` is GBK text as the page wrote it.
PseudoLink ParsePseudoLink(const std::string& address);

// The URL schemes the web view must know so that such links reach the client.
const std::vector<std::string>& PseudoLinkSchemes();
