#include "client/list_rules/address_rules.h"

#include <algorithm>

#include "client/list_rules/name_rules.h"
#include "common/core/gbk.h"
#include "common/text/byte_text.h"

using bytetext::StartsNoCase;

namespace {

int CountOf(std::string_view text, std::string_view part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

std::string TidyEntry(std::string_view typed) { return ReplaceChars(TrimText(typed), "'", ""); }

std::string EntryProblem(const std::string& name, const std::string& address) {
  if (name.empty()) return "请输入网站名"_gbk;
  if (address.empty() || bytetext::LowerAsciiText(address) == "http://") return "请输入网站地址"_gbk;
  if (address.find('.', 1) == std::string::npos || address.size() <= 5) return "网址输入错误!"_gbk;
  return {};
}

std::string NormaliseAddress(std::string_view address) {
  std::string a(address);
  if (!StartsNoCase(a, "http://") && !StartsNoCase(a, "https://")) a = "http://" + a;
  // Scheme and host name mean the same in any letter case; path and query often do
  // not (most servers tell "/Feed.xml" from "/feed.xml"), so only the first two are
  // folded. A user name before "@" is kept too.
  const size_t schemeEnd = a.find("://");
  const size_t hostEnd = std::min(a.find_first_of("/?#", schemeEnd + 3), a.size());
  const size_t at = a.rfind('@', hostEnd);
  const size_t hostStart = at != std::string::npos && at > schemeEnd ? at + 1 : schemeEnd + 3;
  for (size_t i = 0; i < hostEnd; i += bytetext::CharLength(a, i))
    if (i < schemeEnd || i >= hostStart) a[i] = bytetext::LowerAscii(a[i]);
  return a;
}

std::string AddressFormProblem(const std::string& normalised) {
  if (CountOf(normalised, "://") >= 2 || CountOf(normalised, ":/") >= 2 || CountOf(normalised, "//") >= 2 ||
      normalised.find("::") != std::string::npos)
    return "网址输入有错，请仔细检查!"_gbk;
  return {};
}

std::string SiteRootOf(const std::string& address) {
  size_t scheme = address.find("://");
  size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  size_t slash = address.find('/', hostStart);
  std::string root = address.substr(0, slash == std::string::npos ? address.size() : slash);
  if (scheme == std::string::npos) root = "http://" + root;
  return root + "/";
}

std::string BlogAddressProblem(const std::string& normalised) {
  if (bytetext::LowerAsciiText(normalised).find("blog") == std::string::npos) return "抱歉，系统怀疑该网址非博客，请重新归类!"_gbk;
  if (normalised.size() <= SiteRootOf(normalised).size() + 2) return "博客类网址必须具体指定是哪个用户的博客!"_gbk;
  return {};
}
