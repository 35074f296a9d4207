// The cleaner of scraped markup. Whatever the input, the output holds only the tags
// the cleaner rebuilds (allowed names, allowed attributes, double-quoted values), no
// event attribute, and no address that a browser would run or read from the disk
// once it has decoded the entities: no javascript:, vbscript:, data: or file:.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "client/pages/html_sanitiser.h"

namespace {

void Fail(const char* what, std::string_view input, std::string_view output) {
  std::fprintf(stderr, "property broken: %s\ninput: %.*s\noutput: %.*s\n", what, static_cast<int>(input.size()),
               input.data(), static_cast<int>(output.size()), output.data());
  std::abort();
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// A browser's reading of an attribute value: character references decoded (numeric
// ones, and the named ones that can spell a scheme), tabs and line breaks dropped,
// leading blanks and control characters dropped, ASCII letters lower-cased.
std::string AsBrowserReadsIt(std::string_view value) {
  std::string decoded;
  for (std::size_t i = 0; i < value.size();) {
    if (value[i] == '&') {
      std::size_t j = i + 1;
      long code = -1;
      if (j < value.size() && value[j] == '#') {
        ++j;
        const bool hex = j < value.size() && (value[j] == 'x' || value[j] == 'X');
        if (hex) ++j;
        const std::size_t digits = j;
        code = 0;
        while (j < value.size() && (hex ? std::isxdigit(static_cast<unsigned char>(value[j]))
                                        : std::isdigit(static_cast<unsigned char>(value[j])))) {
          code = std::min<long>(code * (hex ? 16 : 10) + std::stol(std::string(1, value[j]), nullptr, 16), 0x10FFFF);
          ++j;
        }
        if (j == digits) code = -1;
        if (j < value.size() && value[j] == ';') ++j;
      } else {
        static const std::pair<const char*, char> named[] = {{"colon;", ':'}, {"tab;", '\t'}, {"newline;", '\n'},
                                                             {"amp;", '&'},   {"sol;", '/'},  {"period;", '.'}};
        for (const auto& [name, c] : named) {
          const std::string_view n(name);
          std::string lowered;
          for (std::size_t k = j; k < value.size() && k < j + n.size(); ++k) lowered += Lower(value[k]);
          if (lowered == n) {
            code = c;
            j += n.size();
            break;
          }
        }
      }
      if (code >= 0) {
        decoded += code < 0x80 ? static_cast<char>(code) : '\x80';
        i = j;
        continue;
      }
    }
    decoded += value[i++];
  }
  std::string out;
  for (char c : decoded) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (out.empty() && static_cast<unsigned char>(c) <= 32) continue;
    out += Lower(c);
  }
  return out;
}

void CheckAddress(std::string_view value, std::string_view input, std::string_view output) {
  const std::string v = AsBrowserReadsIt(value);
  for (const char* scheme : {"javascript:", "vbscript:", "data:", "file:", "livescript:"})
    if (v.rfind(scheme, 0) == 0) Fail("a dangerous address survives", input, output);
}

void CheckOutput(std::string_view in, std::string_view out) {
  static const std::set<std::string> tags = {"em", "b",   "strong", "i",    "u",    "s",   "strike", "small",
                                             "big", "sub", "sup",    "br",   "p",    "span", "font",  "img", "a"};
  static const std::set<std::string> attributes = {"color", "size",   "face",   "src",  "alt",
                                                   "title", "width", "height", "border", "href", "target"};
  for (std::size_t i = 0; i < out.size();) {
    if (out[i] == '>') Fail("a bare '>' outside a tag", in, out);
    if (out[i] != '<') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    if (j < out.size() && out[j] == '/') ++j;
    std::string name;
    while (j < out.size() && (IsLetter(out[j]) || std::isdigit(static_cast<unsigned char>(out[j])))) name += out[j++];
    if (!tags.count(name)) Fail("a tag that is not allowed", in, out);
    while (j < out.size() && out[j] == ' ') {
      ++j;
      std::string attr;
      while (j < out.size() && out[j] != '=' && out[j] != '>') attr += out[j++];
      if (!attributes.count(attr)) Fail("an attribute that is not allowed", in, out);
      if (j + 1 >= out.size() || out[j] != '=' || out[j + 1] != '"') Fail("an unquoted value", in, out);
      j += 2;
      const std::size_t end = out.find('"', j);
      if (end == std::string_view::npos) Fail("an unfinished value", in, out);
      const std::string_view value = out.substr(j, end - j);
      if (value.find('<') != std::string_view::npos || value.find('>') != std::string_view::npos)
        Fail("a bracket inside a value", in, out);
      if (attr == "href" || attr == "src") CheckAddress(value, in, out);
      j = end + 1;
    }
    if (j >= out.size() || out[j] != '>') Fail("a tag without its end", in, out);
    i = j + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckOutput(input, CleanScrapedHtml(input));

  const std::string href = SafeHref(input);
  if (href != "#") {
    if (href.find_first_of("\"<> ") != std::string::npos) Fail("SafeHref lets a delimiter through", input, href);
    CheckAddress(href, input, href);
  }
  const std::string escaped = EscapeHtml(input);
  if (escaped.find_first_of("\"<>") != std::string::npos) Fail("EscapeHtml lets a delimiter through", input, escaped);
  return 0;
}
