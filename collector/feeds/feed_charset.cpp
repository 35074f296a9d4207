/*
 * Turns the raw bytes of a fetched feed into UTF-8 text. DocumentToUtf8 looks for a byte-order
 * mark first, then takes the charset from the XML declaration or else the Content-Type. It then
 * weighs that charset against how well the bytes read as UTF-8, counted by CountStrays. From that
 * it keeps the bytes, cleans them as UTF-8, converts them from the named charset or falls back to
 * GB18030. Every conversion goes through FromCharset, which gives "" when iconv fails.
 */
#include "collector/feeds/feed_charset.h"

#include <cctype>

#include "common/core/gbk.h"
#include "common/core/iconv_convert.h"
#include "common/net/charset.h"
#include "common/text/byte_text.h"

namespace {

std::size_t OneByte(std::string_view) { return 1; }

// The match is exact and case-sensitive, so a name counts only when the caller passes it in lower
// case.
bool IsGbFamily(const std::string& charset) {
  return charset == "gbk" || charset == "gb2312" || charset == "gb18030" || charset == "cp936" ||
         charset == "x-gbk" || charset == "936" || charset == "euc-cn" || charset == "windows-936" ||
         charset == "hz-gb-2312" || charset == "x-euc-cn";
}

bool IsUtf8Name(const std::string& charset) { return charset == "utf-8" || charset == "utf8"; }

bool HasHighBytes(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// How many bytes of the text are not part of a well-formed UTF-8 sequence, and how
// many bytes of 0x80 or more there are at all.
void CountStrays(std::string_view s, std::size_t& strays, std::size_t& high) {
  strays = high = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte decides the length: 0xC2–0xDF gives 2, 0xE0 and up gives 3, 0xF0–0xF4 gives 4,
    // and 0x80–0xC1 gives 0. Bytes 0xF5–0xFF land in the 3 branch, and the `c < 0xF5` test below
    // rejects them.
    std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    bool ok = n > 0 && i + n <= s.size() && c < 0xF5;
    // Each following byte must have the 10xxxxxx form before IsValidUtf8 gets the final say on the
    // whole sequence.
    for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (ok && IsValidUtf8(s.substr(i, n))) {
      high += n;
      i += n;
    } else {
      // A bad byte counts as one stray and one high byte, and the scan resumes at the very next
      // byte, so a broken lead byte never swallows the bytes after it.
      ++strays;
      ++high;
      ++i;
    }
  }
}

std::string FromCharset(const char* charset, std::string_view body) {
  auto utf8 = IconvConvert("UTF-8", charset, body, "?", "", OneByte);
  // A failed conversion gives "", which DocumentToUtf8 takes as the sign to fall back to guessing.
  return utf8 ? *utf8 : std::string();
}

std::string CleanUtf8(std::string_view body) {
  if (IsValidUtf8(body)) return std::string(body);
  // Invalid UTF-8 is run through iconv from UTF-8 to UTF-8, which per the header keeps the text
  // and loses the stray bytes.
  return FromCharset("UTF-8", body);
}

}  // namespace

// Skips a UTF-8 BOM and leading whitespace, and the declaration must start right there. Only the
// text up to the first "?>" is lowered and searched, so `<?xml version="1.0" encoding='GBK'?>`
// gives "gbk".
std::string XmlDeclaredEncoding(std::string_view body) {
  std::size_t i = 0;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
  if (body.substr(i, 5) != "<?xml") return {};
  const std::size_t end = body.find("?>", i);
  if (end == std::string_view::npos) return {};
  const std::string decl = bytetext::LowerAsciiText(body.substr(i, end - i));
  const std::size_t at = decl.find("encoding");
  if (at == std::string::npos) return {};
  // 8 is the length of "encoding". Blanks and '=' are skipped in any order before the opening
  // quote.
  std::size_t j = at + 8;
  while (j < decl.size() && (decl[j] == ' ' || decl[j] == '=' || decl[j] == '\t')) ++j;
  if (j >= decl.size() || (decl[j] != '"' && decl[j] != '\'')) return {};
  const char quote = decl[j++];
  const std::size_t close = decl.find(quote, j);
  if (close == std::string::npos) return {};
  return decl.substr(j, close - j);
}

std::string DocumentToUtf8(std::string_view body, std::string_view contentType) {
  // A BOM wins over every declaration, and UTF-16 bodies are converted without reading any
  // declaration.
  if (body.substr(0, 3) == "\xEF\xBB\xBF") return CleanUtf8(body.substr(3));
  if (body.substr(0, 2) == "\xFF\xFE") return FromCharset("UTF-16LE", body.substr(2));
  if (body.substr(0, 2) == "\xFE\xFF") return FromCharset("UTF-16BE", body.substr(2));
  std::string charset = XmlDeclaredEncoding(body);
  if (charset.empty()) charset = DeclaredCharset(contentType, "");
  // A pure-ASCII body comes back as it is, whatever charset was declared.
  if (!HasHighBytes(body)) return std::string(body);
  std::size_t strays = 0, high = 0;
  CountStrays(body, strays, high);
  // Example: 100 high bytes with 4 strays gives 80 < 100, so plainly UTF-8; with 5 strays it gives
  // 100, which is not below 100, so not.
  const bool plainlyUtf8 = strays * 20 < high;  // at most one stray byte in twenty
  // A GB label is overruled only by UTF-8 with no stray byte at all; anything else is decoded as
  // GB18030.
  if (IsGbFamily(charset)) return plainlyUtf8 && strays == 0 ? std::string(body) : FromCharset("GB18030", body);
  if (charset.empty() || IsUtf8Name(charset)) return plainlyUtf8 ? CleanUtf8(body) : FromCharset("GB18030", body);
  // Any other name goes to iconv. An unknown name or a failed conversion yields "" and falls
  // through to the UTF-8/GB18030 guess below.
  std::string converted = FromCharset(charset.c_str(), body);
  if (!converted.empty()) return converted;
  return plainlyUtf8 ? CleanUtf8(body) : FromCharset("GB18030", body);
}
