#include "client/pages/html_sanitiser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "common/text/byte_text.h"

using bytetext::StartsNoCase;

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// Elements dropped together with everything up to their closing tag.
constexpr std::array kDroppedWithContent = {
    "script", "style", "iframe", "frame", "frameset", "object", "embed", "applet", "noscript",
    "noframes", "textarea", "title", "xml", "svg", "math", "template", "head", "select"};

// Formatting elements kept without attributes.
constexpr std::array kPlainTags = {"em", "b", "strong", "i", "u", "s", "strike", "small",
                                   "big", "sub", "sup", "br", "p", "span"};

template <std::size_t N>
bool In(const std::array<const char*, N>& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&](const char* n) { return name == n; });
}

struct Attribute {
  std::string name;   // lower case
  std::string value;  // raw, entities left as written
};

struct Tag {
  std::string name;  // lower case, without '/'
  bool closing = false;
  std::vector<Attribute> attributes;
};

enum class Parsed {
  Tag,         // a whole tag; `end` is the position after its '>'
  NotATag,     // this '<' opens no tag (no letter follows it)
  Unfinished,  // a tag that the text ends inside (no '>' outside its quoted values)
};

// Parses the tag between text[start] == '<' and its '>'.
Parsed ParseTag(std::string_view text, std::size_t start, Tag& tag, std::size_t& end) {
  std::size_t i = start + 1;
  if (i < text.size() && text[i] == '/') {
    tag.closing = true;
    ++i;
  }
  const std::size_t nameStart = i;
  while (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i]))) ++i;
  if (i == nameStart || !std::isalpha(static_cast<unsigned char>(text[nameStart]))) return Parsed::NotATag;
  tag.name = bytetext::LowerAsciiText(text.substr(nameStart, i - nameStart));
  // Attributes.
  while (i < text.size()) {
    while (i < text.size() && (IsSpace(text[i]) || text[i] == '/')) ++i;
    if (i >= text.size()) return Parsed::Unfinished;
    if (text[i] == '>') {
      end = i + 1;
      return Parsed::Tag;
    }
    const std::size_t an = i;
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/') ++i;
    if (i == an) {  // a lone '=' or similar: skip it
      ++i;
      continue;
    }
    Attribute attr{bytetext::LowerAsciiText(text.substr(an, i - an)), {}};
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i < text.size() && text[i] == '=') {
      ++i;
      while (i < text.size() && IsSpace(text[i])) ++i;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const char quote = text[i++];
        const std::size_t vs = i;
        while (i < text.size() && text[i] != quote) ++i;
        if (i >= text.size()) return Parsed::Unfinished;
        attr.value = std::string(text.substr(vs, i - vs));
        ++i;
      } else {
        const std::size_t vs = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '>') ++i;
        attr.value = std::string(text.substr(vs, i - vs));
      }
    }
    tag.attributes.push_back(std::move(attr));
  }
  return Parsed::Unfinished;
}

// The address with blanks, control bytes and entity-encoded characters resolved enough
// to judge its scheme: browsers ignore leading blanks and blanks inside the scheme.
std::string SchemeProbe(std::string_view url) {
  std::string probe;
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= 32) continue;
    probe.push_back(c);
    if (probe.size() > 16) break;
  }
  return bytetext::LowerAsciiText(probe);
}

bool IsHttpAddress(std::string_view url) {
  const std::string p = SchemeProbe(url);
  return StartsNoCase(p, "http://") || StartsNoCase(p, "https://");
}

// A relative address (no scheme at all) is harmless: it resolves inside the image folder.
bool IsRelativeAddress(std::string_view url) {
  const std::string p = SchemeProbe(url);
  if (p.empty() || p.find('&') != std::string::npos) return false;
  const std::size_t colon = url.find(':');
  const std::size_t stop = url.find_first_of("/?#");
  return colon == std::string_view::npos || (stop != std::string_view::npos && stop < colon);
}

std::string WriteTag(const Tag& tag) {
  if (tag.closing) return "</" + tag.name + ">";
  std::string out = "<" + tag.name;
  for (const Attribute& a : tag.attributes) out += " " + a.name + "=\"" + EscapeHtml(a.value) + "\"";
  return out + ">";
}

// Keeps only the attributes allowed for this tag; false drops the tag itself.
bool FilterTag(Tag& tag) {
  // Only the first of attributes with the same name counts (as in a browser), so the
  // later ones go: a second src or href is never written unchecked.
  auto keep = [&](std::initializer_list<const char*> names) {
    std::vector<Attribute> kept;
    for (Attribute& a : tag.attributes) {
      const bool allowed = std::any_of(names.begin(), names.end(), [&](const char* n) { return a.name == n; });
      const bool repeated =
          std::any_of(kept.begin(), kept.end(), [&](const Attribute& k) { return k.name == a.name; });
      if (allowed && !repeated) kept.push_back(std::move(a));
    }
    tag.attributes = std::move(kept);
  };
  if (In(kPlainTags, tag.name)) {
    tag.attributes.clear();
    return true;
  }
  if (tag.closing) return tag.name == "font" || tag.name == "a";
  if (tag.name == "font") {
    keep({"color", "size", "face"});
    return true;
  }
  if (tag.name == "img") {
    keep({"src", "alt", "title", "width", "height", "border"});
    auto src = std::find_if(tag.attributes.begin(), tag.attributes.end(),
                            [](const Attribute& a) { return a.name == "src"; });
    return src != tag.attributes.end() && (IsHttpAddress(src->value) || IsRelativeAddress(src->value));
  }
  if (tag.name == "a") {
    keep({"href", "title", "target"});
    for (Attribute& a : tag.attributes) {
      if (a.name == "href" && !IsHttpAddress(a.value)) a.value = "#";
    }
    return true;
  }
  return false;
}

// Position after the closing tag of `name` at or after `from`, or the end of the text;
// `lower` is the whole text with its ASCII letters in lower case.
std::size_t SkipElement(const std::string& lower, std::size_t from, const std::string& name) {
  const std::string closing = "</" + name;
  std::size_t at = lower.find(closing, from);
  if (at == std::string::npos) return lower.size();
  const std::size_t gt = lower.find('>', at);
  return gt == std::string::npos ? lower.size() : gt + 1;
}

// Text written as it is, with its angle brackets as entities.
void AppendAsText(std::string_view text, std::string& out) {
  for (char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out.push_back(c);
    }
  }
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string SafeHref(std::string_view url) {
  if (!IsHttpAddress(url)) return "#";
  std::string out;
  out.reserve(url.size());
  for (char c : url) {
    switch (c) {
      case '"': out += "%22"; break;
      case '<': out += "%3C"; break;
      case '>': out += "%3E"; break;
      case ' ': out += "%20"; break;
      case '\r':
      case '\n':
      case '\t': break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string CleanScrapedHtml(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  std::string lower;  // the text in lower case, made when an element is first skipped
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c != '<') {
      if (c == '>') {
        out += "&gt;";
      } else {
        out.push_back(c);
      }
      ++i;
      continue;
    }
    if (html.compare(i, 4, "<!--") == 0) {
      const std::size_t close = html.find("-->", i + 4);
      i = close == std::string_view::npos ? html.size() : close + 3;
      continue;
    }
    if (i + 1 < html.size() && (html[i + 1] == '!' || html[i + 1] == '?')) {
      const std::size_t gt = html.find('>', i);
      i = gt == std::string_view::npos ? html.size() : gt + 1;
      continue;
    }
    Tag tag;
    std::size_t end = 0;
    const Parsed parsed = ParseTag(html, i, tag, end);
    if (parsed == Parsed::NotATag) {
      out += "&lt;";
      ++i;
      continue;
    }
    if (parsed == Parsed::Unfinished) {
      // Nothing after an unfinished tag can end it: the rest is text.
      AppendAsText(html.substr(i), out);
      break;
    }
    if (In(kDroppedWithContent, tag.name)) {
      if (!tag.closing && lower.empty()) lower = bytetext::LowerAsciiText(html);
      i = tag.closing ? end : SkipElement(lower, end, tag.name);
      continue;
    }
    if (FilterTag(tag)) out += WriteTag(tag);
    i = end;
  }
  return out;
}
