#pragma once
// Reading the attributes of one tag of a page, for the few places that look at a
// tag's attributes by name (<base href>, the publication metadata).
#include <string>
#include <string_view>
#include <vector>

struct TagAttribute {
  std::string name;   // lower case
  std::string value;  // as written, quotes removed
};

// The tag that begins at page[at] ("<meta ..."), up to but not including its first
// '>'; empty when no '>' follows.
std::string_view TagAt(std::string_view page, std::size_t at);
// The attributes of a tag as TagAt gives it, in order; values quoted with " or ' or bare.
std::vector<TagAttribute> TagAttributes(std::string_view tag);
// The value of the first attribute of that name (lower case); "" when there is none.
std::string AttributeValue(const std::vector<TagAttribute>& attributes, std::string_view name);
// True when an attribute of that name has the value, trimmed and ASCII case ignored.
bool HasAttribute(const std::vector<TagAttribute>& attributes, std::string_view name, std::string_view lowerValue);
// Index of the next tag "<name" (followed by a blank, '/' or '>', any case) at or after `from`, or npos.
std::size_t FindTag(std::string_view page, std::string_view name, std::size_t from = 0);
