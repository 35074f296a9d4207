/*
 * Reads HTML tags by byte offsets into the page. FindTag finds "<name" only as a whole tag name,
 * TagAt cuts the tag up to its first '>', and TagAttributes splits that text into lower-cased name
 * and value pairs. AttributeValue and HasAttribute then search that list. Any byte of 32 or below
 * counts as a blank.
 */
#include "collector/crawl/crawl_tags.h"

#include "collector/crawl/crawl_text.h"

using namespace crawl;

namespace {

constexpr auto npos = std::string::npos;

// Control bytes and space are blanks; bytes above 127 are not.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::string_view TagAt(std::string_view page, std::size_t at) {
  const std::size_t close = page.find('>', at);
  return close == npos ? std::string_view() : page.substr(at, close - at);
}

std::vector<TagAttribute> TagAttributes(std::string_view tag) {
  std::vector<TagAttribute> out;
  // Index 0 is the '<'; the name runs to the first blank.
  std::size_t i = 1;
  while (i < tag.size() && !IsBlank(tag[i])) ++i;  // the tag name
  for (;;) {
    while (i < tag.size() && (IsBlank(tag[i]) || tag[i] == '/')) ++i;
    if (i >= tag.size()) break;
    const std::size_t nameFrom = i;
    while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '=') ++i;
    // An attribute without '=' is kept with an empty value.
    TagAttribute a{Lower(tag.substr(nameFrom, i - nameFrom)), ""};
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && IsBlank(tag[i])) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const std::size_t close = tag.find(tag[i], i + 1);
        const std::size_t stop = close == npos ? tag.size() : close;
        a.value = std::string(tag.substr(i + 1, stop - i - 1));
        // Steps past the closing quote; an unclosed quote takes the value to the end of the tag.
        i = stop + 1;
      } else {
        const std::size_t from = i;
        while (i < tag.size() && !IsBlank(tag[i])) ++i;
        a.value = std::string(tag.substr(from, i - from));
      }
    }
    out.push_back(std::move(a));
  }
  return out;
}

std::string AttributeValue(const std::vector<TagAttribute>& attributes, std::string_view name) {
  for (const TagAttribute& a : attributes)
    if (a.name == name) return a.value;
  return "";
}

bool HasAttribute(const std::vector<TagAttribute>& attributes, std::string_view name, std::string_view lowerValue) {
  for (const TagAttribute& a : attributes)
    if (a.name == name && Lower(Trim(a.value)) == lowerValue) return true;
  return false;
}

std::size_t FindTag(std::string_view page, std::string_view name, std::size_t from) {
  const std::string open = "<" + std::string(name);
  for (std::size_t at = FindNoCase(page, open, from); at != npos; at = FindNoCase(page, open, at + 1)) {
    const std::size_t after = at + open.size();
    // The byte after the name must be a blank, '>' or '/', or the page must end there. So for "a",
    // "<article" is passed over but "<a href" matches.
    if (after >= page.size() || IsBlank(page[after]) || page[after] == '>' || page[after] == '/') return at;
  }
  return npos;
}
