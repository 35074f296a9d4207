#include "common/net/charset.h"

#include <cctype>

#include "common/core/gbk.h"
#include "common/core/iconv_convert.h"
#include "common/net/fetch.h"
#include "common/text/byte_text.h"

namespace {

// The value after "charset=" in `text` (quotes and blanks skipped), or "".
std::string CharsetParameter(std::string_view text) {
  std::string lower = bytetext::LowerAsciiText(text);
  size_t at = lower.find("charset");
  if (at == std::string::npos) return {};
  size_t i = at + 7;
  while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) ++i;
  if (i >= lower.size() || lower[i] != '=') return {};
  ++i;
  while (i < lower.size() && (lower[i] == ' ' || lower[i] == '"' || lower[i] == '\'')) ++i;
  size_t start = i;
  while (i < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[i])) || lower[i] == '-' ||
                              lower[i] == '_' || lower[i] == ':' || lower[i] == '.'))
    ++i;
  return lower.substr(start, i - start);
}

bool IsGbFamily(const std::string& charset) {
  return charset == "gbk" || charset == "gb2312" || charset == "gb18030" || charset == "cp936" ||
         charset == "x-gbk" || charset == "936" || charset == "euc-cn" || charset == "windows-936";
}

bool IsUtf8Name(const std::string& charset) { return charset == "utf-8" || charset == "utf8"; }

bool HasHighBytes(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// A byte another charset does not know is skipped on its own.
std::size_t OneByte(std::string_view) { return 1; }

}  // namespace

std::string DeclaredCharset(std::string_view contentType, std::string_view body) {
  std::string fromHeader = CharsetParameter(contentType);
  if (!fromHeader.empty()) return fromHeader;
  // The first <meta> that names a charset, within the head of the page.
  std::string head = bytetext::LowerAsciiText(body.substr(0, 64 * 1024));
  for (size_t at = head.find("<meta"); at != std::string::npos; at = head.find("<meta", at + 5)) {
    size_t end = head.find('>', at);
    std::string value = CharsetParameter(std::string_view(head).substr(at, end == std::string::npos ? end : end - at));
    if (!value.empty()) return value;
  }
  return {};
}

namespace {

std::string Decoded(std::string_view body, const std::string& charset) {
  if (body.starts_with("\xEF\xBB\xBF")) return Utf8ToGbk(body.substr(3));  // a byte-order mark decides
  if (!HasHighBytes(body)) return std::string(body);
  const bool looksUtf8 = IsValidUtf8(body);
  if (IsUtf8Name(charset)) return Utf8ToGbk(body);
  if (charset.empty() || IsGbFamily(charset)) return looksUtf8 ? Utf8ToGbk(body) : std::string(body);
  // Any other charset iconv knows goes through UTF-8; a byte it does not know becomes '?'.
  auto utf8 = IconvConvert("UTF-8", charset.c_str(), body, "?", "?", OneByte);
  if (utf8) return Utf8ToGbk(*utf8);
  return looksUtf8 ? Utf8ToGbk(body) : std::string(body);
}

}  // namespace

// Whatever the page held, it leaves here as valid GBK.
std::string BodyToGbk(std::string_view body, const std::string& charset) { return RepairGbk(Decoded(body, charset)); }

std::string Utf8OrRaw(std::string_view text) {
  // Text that is not UTF-8 is taken as GBK; either way it is made valid GBK here, where it enters.
  if (!IsValidUtf8(text)) return RepairGbk(text);
  std::string converted = Utf8ToGbk(text);
  return RepairGbk(converted.empty() ? text : converted);
}
