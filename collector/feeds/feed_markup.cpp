/*
 * Wraps libxml2 for the feed reader: lenient XML and HTML parsing, element and attribute lookups,
 * and flattening of markup into single-spaced text. ParseXml first escapes bare ampersands, then
 * parses with a context whose entity lookup knows only the XML and HTML named entities and whose
 * error handlers are silenced. ParseHtml uses libxml's HTML parser directly. TreeText and
 * HtmlToText gather text nodes, skip script-like elements and pad block elements with spaces.
 * CollapseBlanks then squeezes every run of blanks to one space. Both parsers call InitOnce before
 * using libxml.
 */
#include "collector/feeds/feed_markup.h"

#include <libxml/HTMLparser.h>
#include <libxml/entities.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

namespace {

void InitOnce() {
  static std::once_flag once;
  // call_once makes xmlInitParser run once per process, even when several threads start parsing at
  // the same moment.
  std::call_once(once, [] { xmlInitParser(); });
}

// Encodes by range. For example, 0xA9 is below 0x800 and gives the two bytes 0xC2 0xA9.
std::string Utf8Of(unsigned int cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// The HTML entities as predefined XML entities: the parser puts their text in place
// without parsing it. Made once, kept for the life of the program.
xmlEntity* HtmlEntity(const xmlChar* name) {
  // The mutex guards made, since parsers on several threads may look up entities at once.
  static std::mutex mutex;
  // Never destroyed: the entities live as long as the program, and stay reachable.
  static auto& made = *new std::map<std::string, xmlEntity*>;
  const htmlEntityDesc* desc = htmlEntityLookup(name);
  // Names that are not HTML entities give nullptr.
  if (desc == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  // The entity is keyed by the table's own name, so each entity is built once and handed back on
  // every later lookup.
  const std::string key(reinterpret_cast<const char*>(desc->name));
  auto found = made.find(key);
  if (found != made.end()) return found->second;
  const std::string text = Utf8Of(desc->value);
  xmlEntity* entity = xmlNewEntity(nullptr, reinterpret_cast<const xmlChar*>(desc->name), XML_INTERNAL_PREDEFINED_ENTITY, nullptr, nullptr,
                                   reinterpret_cast<const xmlChar*>(text.c_str()));
  made[key] = entity;
  return entity;
}

// Entities are the five of XML and those of HTML; whatever a document declares
// itself is ignored, so no declaration can make the text grow without bound.
xmlEntity* KnownEntity(void*, const xmlChar* name) {
  // The five XML entities are tried first, so their meaning stays libxml's own, and HTML names
  // such as &nbsp; come after them.
  if (xmlEntity* predefined = xmlGetPredefinedEntity(name)) return predefined;
  return HtmlEntity(name);
}

void Silent(void*, const char*, ...) {}
void SilentStructured(void*, xmlError*) {}

bool IsBlock(const char* name) {
  static const char* kBlocks[] = {"p",  "br", "div", "li", "ul", "ol", "tr", "td", "th", "table", "h1", "h2",
                                  "h3", "h4", "h5",  "h6", "blockquote", "pre", "hr", "dd", "dt", "section",
                                  "article", "header", "footer", "figure", "figcaption"};
  for (const char* block : kBlocks)
    if (strcasecmp(name, block) == 0) return true;
  return false;
}

bool IsHidden(const char* name) {
  return strcasecmp(name, "script") == 0 || strcasecmp(name, "style") == 0 || strcasecmp(name, "head") == 0 ||
         strcasecmp(name, "noscript") == 0 || strcasecmp(name, "template") == 0;
}

void GatherText(const xmlNode* node, std::string& out, int depth) {
  // Recursion stops at depth 256, and deeper text is left out.
  if (depth > 256) return;
  for (const xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      if (n->content) out += reinterpret_cast<const char*>(n->content);
    } else if (n->type == XML_ELEMENT_NODE) {
      const char* name = reinterpret_cast<const char*>(n->name);
      // Hidden elements contribute no text, their children included.
      if (IsHidden(name)) continue;
      const bool block = IsBlock(name);
      // The spaces around blocks keep "<p>a</p><p>b</p>" from reading as "ab", and CollapseBlanks
      // later squeezes out the extra ones.
      if (block) out += ' ';
      GatherText(n->children, out, depth + 1);
      if (block) out += ' ';
    }
  }
}

bool IsNameChar(char c, bool first) {
  const unsigned char u = static_cast<unsigned char>(c);
  // Bytes 0x80 and above count as name characters, so UTF-8 names pass without decoding.
  if (std::isalpha(u) || c == '_' || c == ':' || u >= 0x80) return true;
  return !first && (std::isdigit(u) || c == '.' || c == '-');
}

// True when the text at `i` (an '&') is a reference: &name; &#123; or &#x1F;.
bool IsReference(std::string_view s, std::size_t i) {
  std::size_t j = i + 1;
  if (j < s.size() && s[j] == '#') {
    ++j;
    const bool hex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
    if (hex) ++j;
    const std::size_t digits = j;
    while (j < s.size() && (hex ? std::isxdigit(static_cast<unsigned char>(s[j])) : std::isdigit(static_cast<unsigned char>(s[j])))) ++j;
    // A numeric reference needs at least one digit and a closing ';', so "&#;" and "&#12" are not
    // references.
    return j > digits && j < s.size() && s[j] == ';';
  }
  if (j >= s.size() || !IsNameChar(s[j], true)) return false;
  while (j < s.size() && IsNameChar(s[j], false)) ++j;
  // "&copy;" is a reference, but "&b=2" is not, because '=' ends the name before any ';'.
  return j < s.size() && s[j] == ';';
}

// Real feeds carry bare ampersands ("?a=1&b=2") where XML wants "&amp;"; the parser
// would drop the text after them. They are escaped before parsing, outside CDATA
// sections and comments, where an ampersand is text already.
std::string EscapeBareAmpersands(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 16);
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t amp = s.find_first_of("&<", i);
    if (amp == std::string_view::npos) break;
    out.append(s.substr(i, amp - i));
    i = amp;
    if (s[i] == '<') {
      const char* close = nullptr;
      if (s.substr(i, 9) == "<![CDATA[") close = "]]>";
      else if (s.substr(i, 4) == "<!--") close = "-->";
      if (close == nullptr) {
        // Any other '<' is copied alone and the scan goes on. So ampersands inside tags, such as
        // those in attribute values, are still escaped.
        out += '<';
        ++i;
        continue;
      }
      std::size_t end = s.find(close, i);
      // Both terminators are three bytes long, hence + 3. An unterminated section is copied to the
      // end of the text.
      end = end == std::string_view::npos ? s.size() : end + 3;
      out.append(s.substr(i, end - i));
      i = end;
      continue;
    }
    // Existing references keep their '&' unchanged.
    out += IsReference(s, i) ? "&" : "&amp;";
    ++i;
  }
  out.append(s.substr(std::min(i, s.size())));
  return out;
}

}  // namespace

XmlDocument ParseXml(std::string_view utf8, bool* wellFormed) {
  InitOnce();
  if (wellFormed) *wellFormed = false;
  // Empty text and text over 64 MiB are refused before any parsing, with wellFormed left false.
  if (utf8.empty() || utf8.size() > 64u * 1024 * 1024) return nullptr;
  xmlParserCtxt* ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) return nullptr;
  ctxt->sax->getEntity = KnownEntity;
  ctxt->sax->error = Silent;
  ctxt->sax->warning = Silent;
  ctxt->sax->serror = SilentStructured;
  ctxt->vctxt.error = Silent;
  ctxt->vctxt.warning = Silent;
  // RECOVER keeps a partial tree from broken XML. NONET forbids network loads. NOCDATA turns CDATA
  // into plain text nodes.
  const int options = XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                      XML_PARSE_NOCDATA | XML_PARSE_COMPACT;
  const std::string text = EscapeBareAmpersands(utf8);
  // The text is read as UTF-8 whatever its own declaration says, because DocumentToUtf8 has
  // already converted it.
  xmlDoc* doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options);
  // This is read before the context is freed. With RECOVER, a document can come back while
  // wellFormed is false.
  if (wellFormed) *wellFormed = doc != nullptr && ctxt->wellFormed != 0;
  xmlFreeParserCtxt(ctxt);
  return XmlDocument(doc);
}

XmlDocument ParseHtml(std::string_view utf8) {
  InitOnce();
  if (utf8.empty() || utf8.size() > 64u * 1024 * 1024) return nullptr;
  const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                      HTML_PARSE_COMPACT;
  // HTML gets neither the ampersand escaping nor the entity hook used for XML.
  return XmlDocument(htmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8", options));
}

bool IsElement(const xmlNode* node, const char* name) {
  // The local name is compared without regard to case, and any namespace prefix is not part of it.
  return node != nullptr && node->type == XML_ELEMENT_NODE &&
         strcasecmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Only direct children are searched, and the first match wins.
xmlNode* ChildElement(const xmlNode* parent, const char* name) {
  if (parent == nullptr) return nullptr;
  for (xmlNode* n = parent->children; n != nullptr; n = n->next)
    if (IsElement(n, name)) return n;
  return nullptr;
}

std::string Attribute(const xmlNode* node, const char* name) {
  if (node == nullptr || node->type != XML_ELEMENT_NODE) return {};
  for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    if (strcasecmp(reinterpret_cast<const char*>(a->name), name) != 0) continue;
    std::string value;
    // A value can be split over several text nodes, and all of them are joined. Only the first
    // attribute with the name is read.
    for (const xmlNode* t = a->children; t != nullptr; t = t->next)
      if ((t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE) && t->content)
        value += reinterpret_cast<const char*>(t->content);
    return value;
  }
  return {};
}

std::string CollapseBlanks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool blank = false;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t width = 0;
    // Besides ASCII whitespace, a two-byte and a three-byte UTF-8 space sequence also count as
    // blanks.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') width = 1;
    else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) width = 2;
    else if (c == 0xE3 && s.substr(i, 3) == "\xE3\x80\x80") width = 3;
    if (width > 0) {
      blank = true;
      i += width;
      continue;
    }
    // A run of blanks becomes one space only between words, so leading and trailing blanks vanish:
    // "  a \n b  " gives "a b".
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += s[i++];
  }
  return out;
}

std::string TreeText(const xmlNode* node) {
  if (node == nullptr) return {};
  std::string out;
  GatherText(node->children, out, 0);
  return CollapseBlanks(out);
}

std::string HtmlToText(std::string_view utf8) {
  // Text with neither '<' nor '&' skips parsing and is only collapsed.
  if (utf8.find('<') == std::string_view::npos && utf8.find('&') == std::string_view::npos)
    return CollapseBlanks(utf8);
  XmlDocument doc = ParseHtml(utf8);
  // When the HTML parser gives no document, the raw text is collapsed instead, with any markup
  // left in.
  if (!doc) return CollapseBlanks(utf8);
  std::string out;
  GatherText(xmlDocGetRootElement(doc.get()), out, 0);
  return CollapseBlanks(out);
}
