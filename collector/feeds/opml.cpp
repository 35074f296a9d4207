/*
 * Reads outline files into a flat list of subscriptions, each tagged with its folder, and writes
 * such a list back. ReadOpml accepts only a well-formed document with an opml root and a body.
 * Walk then descends the outlines: an outline with an xmlUrl, or with an htmlUrl and no child
 * outline, is a subscription, and any other outline is a folder whose name labels everything below
 * it. Texts become GBK on reading and UTF-8 again on writing. WriteOpml nests the folders only one
 * level deep.
 */
#include "collector/feeds/opml.h"

#include <libxml/tree.h>

#include "collector/feeds/feed_charset.h"
#include "collector/feeds/feed_markup.h"
#include "common/core/gbk.h"

namespace {

// Blanks are collapsed in UTF-8 before the GBK conversion.
std::string Gbk(const std::string& utf8) { return Utf8ToGbk(CollapseBlanks(utf8)); }

void Walk(const xmlNode* parent, const std::string& folder, std::vector<OpmlSource>& out, int depth) {
  // Outlines nested deeper than 64 levels are dropped without notice, which bounds the recursion.
  if (depth > 64) return;
  for (const xmlNode* n = parent->children; n != nullptr; n = n->next) {
    if (!IsElement(n, "outline")) continue;
    std::string name = Attribute(n, "title");
    // The title counts only when it is not blank after collapsing; otherwise the text attribute is
    // used.
    if (CollapseBlanks(name).empty()) name = Attribute(n, "text");
    const std::string xmlUrl = CollapseBlanks(Attribute(n, "xmlUrl"));
    const std::string htmlUrl = CollapseBlanks(Attribute(n, "htmlUrl"));
    // An outline with an htmlUrl and child outlines is read as a folder, and its htmlUrl is not
    // kept.
    if (!xmlUrl.empty() || (!htmlUrl.empty() && ChildElement(n, "outline") == nullptr)) {
      OpmlSource source{folder, Gbk(name), Gbk(xmlUrl), Gbk(htmlUrl)};
      // The fallback takes the address fields of `source`, which are already GBK.
      if (source.name.empty()) source.name = xmlUrl.empty() ? source.htmlUrl : source.xmlUrl;
      out.push_back(std::move(source));
    } else {
      // An unnamed folder passes on the enclosing folder's name, so its subscriptions join that
      // folder.
      Walk(n, CollapseBlanks(name).empty() ? folder : Gbk(name), out, depth + 1);
    }
  }
}

xmlNode* AddOutline(xmlNode* parent, const std::string& name) {
  // The name goes into both text and title, so either attribute yields it; Walk prefers title and
  // falls back on text.
  xmlNode* node = xmlNewChild(parent, nullptr, BAD_CAST "outline", nullptr);
  const std::string utf8 = GbkToUtf8(name);
  xmlNewProp(node, BAD_CAST "text", BAD_CAST utf8.c_str());
  xmlNewProp(node, BAD_CAST "title", BAD_CAST utf8.c_str());
  return node;
}

}  // namespace

std::optional<std::vector<OpmlSource>> ReadOpml(std::string_view bytes) {
  bool wellFormed = false;
  // The empty content type leaves the charset to the document itself. Any parse error rejects the
  // whole file, although the parser recovers.
  XmlDocument doc = ParseXml(DocumentToUtf8(bytes, ""), &wellFormed);
  if (!doc || !wellFormed) return std::nullopt;
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!IsElement(root, "opml")) return std::nullopt;
  const xmlNode* body = ChildElement(root, "body");
  if (body == nullptr) return std::nullopt;
  std::vector<OpmlSource> sources;
  Walk(body, "", sources, 0);
  return sources;
}

std::string WriteOpml(std::string_view title, const std::vector<OpmlSource>& sources) {
  XmlDocument doc(xmlNewDoc(BAD_CAST "1.0"));
  xmlNode* root = xmlNewNode(nullptr, BAD_CAST "opml");
  xmlDocSetRootElement(doc.get(), root);
  xmlNewProp(root, BAD_CAST "version", BAD_CAST "2.0");
  xmlNode* head = xmlNewChild(root, nullptr, BAD_CAST "head", nullptr);
  xmlNewTextChild(head, nullptr, BAD_CAST "title", BAD_CAST GbkToUtf8(title).c_str());
  xmlNode* body = xmlNewChild(root, nullptr, BAD_CAST "body", nullptr);
  // Folder names are gathered in order of first appearance, with a linear search for duplicates.
  std::vector<std::string> folders;
  for (const OpmlSource& s : sources) {
    bool known = false;
    for (const std::string& f : folders) known = known || f == s.folder;
    if (!known) folders.push_back(s.folder);
  }
  for (const std::string& folder : folders) {
    // Sources whose folder is "" go straight under body. Each named folder gets one outline, even
    // when its sources are scattered through the list.
    xmlNode* parent = folder.empty() ? body : AddOutline(body, folder);
    for (const OpmlSource& s : sources) {
      if (s.folder != folder) continue;
      xmlNode* node = AddOutline(parent, s.name);
      if (!s.xmlUrl.empty()) {
        xmlNewProp(node, BAD_CAST "type", BAD_CAST "rss");
        xmlNewProp(node, BAD_CAST "xmlUrl", BAD_CAST GbkToUtf8(s.xmlUrl).c_str());
      }
      if (!s.htmlUrl.empty()) xmlNewProp(node, BAD_CAST "htmlUrl", BAD_CAST GbkToUtf8(s.htmlUrl).c_str());
    }
  }
  xmlChar* text = nullptr;
  int size = 0;
  // The last argument asks for indented output. The buffer belongs to libxml2 and is freed with
  // xmlFree after it has been copied.
  xmlDocDumpFormatMemoryEnc(doc.get(), &text, &size, "UTF-8", 1);
  std::string out(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
  xmlFree(text);
  return out;
}
