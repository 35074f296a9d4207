#pragma once
// libxml2 set up the same way for every feed, page and outline file: recovering
// mode, no network, no messages, no document type definitions; the named entities
// of HTML (&nbsp;, &mdash;, ...) are known in XML as well, because feeds use them
// without declaring them. Texts here are UTF-8.
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocFree>;

// An XML document read as far as the parser gets (nullptr when nothing could be read).
// `wellFormed` tells whether the parser met no error at all.
XmlDocument ParseXml(std::string_view utf8, bool* wellFormed = nullptr);
// An HTML page or fragment.
XmlDocument ParseHtml(std::string_view utf8);

// The element's local name equals `name` (ASCII case ignored).
bool IsElement(const xmlNode* node, const char* name);
// The first child element with that local name, or nullptr.
xmlNode* ChildElement(const xmlNode* parent, const char* name);
// The attribute by local name ("" when absent).
std::string Attribute(const xmlNode* node, const char* name);
// The text of the node's subtree (text and CDATA), scripts and styles left out,
// with a blank where block elements and line breaks part the text; blanks collapsed.
std::string TreeText(const xmlNode* node);
// The text of an HTML fragment ("a <b>b</b> &amp; c" -> "a b & c"), blanks collapsed.
std::string HtmlToText(std::string_view utf8);
// Runs of white space (also no-break and ideographic spaces) become one blank; trimmed.
std::string CollapseBlanks(std::string_view utf8);
