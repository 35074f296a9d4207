// Addresses written on pages, read as browsers read them: scheme-relative addresses,
// character references, relative paths, and the callers that keep relative ones.
#include <gtest/gtest.h>

#include <string>

#include "common/core/gbk.h"
#include "common/text/page_address.h"

namespace {

struct AddressCase {
  const char* what;
  std::string written;
  const char* page;
  std::string expected;
};

class PageAddressTable : public ::testing::TestWithParam<AddressCase> {};

TEST_P(PageAddressTable, ResolvesAsBrowsersDo) {
  const AddressCase& c = GetParam();
  EXPECT_EQ(PageAddress(c.written, c.page), c.expected) << c.what;
}

constexpr const char* kForum = "https://bbs.example.cn/forum/list.php?id=3";
constexpr const char* kNews = "http://news.example.cn/2024/index.html";

INSTANTIATE_TEST_SUITE_P(
    Addresses, PageAddressTable,
    ::testing::Values(
        AddressCase{"scheme-relative takes the page's scheme", "//img.example.com/a/b.html", kForum,
                    "https://img.example.com/a/b.html"},
        AddressCase{"scheme-relative on a plain page", "//img.example.com/a/b.html", kNews,
                    "http://img.example.com/a/b.html"},
        AddressCase{"a host alone gets its root", "//example.com", kNews, "http://example.com/"},
        AddressCase{"a host and a query", "//example.com?x=1", kForum, "https://example.com/?x=1"},
        AddressCase{"entities in a scheme-relative query", "//bszs.conac.cn/sitename?method=show&amp;id=5", kNews,
                    "http://bszs.conac.cn/sitename?method=show&id=5"},
        AddressCase{"&amp; in a root-relative query", "/f?kw=1&amp;pn=2", kForum, "https://bbs.example.cn/f?kw=1&pn=2"},
        AddressCase{"&amp; in an absolute address", "http://a.com/x?a=1&amp;b=2", kForum, "http://a.com/x?a=1&b=2"},
        AddressCase{"a character reference in a path", "/wiki/&#x4E2D;&#x6587;.html", kNews,
                    "http://news.example.cn/wiki/中文.html"_gbk},
        AddressCase{"blanks around, relative to the directory", "  thread.php?tid=5&amp;page=2 ", kForum,
                    "https://bbs.example.cn/forum/thread.php?tid=5&page=2"},
        AddressCase{"climbing", "../up.html", kForum, "https://bbs.example.cn/up.html"},
        AddressCase{"an encoded scheme-relative address", "&#47;&#47;cdn.example.com/p.html", kNews,
                    "http://cdn.example.com/p.html"},
        AddressCase{"a secure address stays", "HTTPS://x.example.com/a.html", kNews, "HTTPS://x.example.com/a.html"},
        AddressCase{"empty", "  ", kNews, ""}));

TEST(PageAddress, KeepAsWrittenLeavesRelativeAddressesForTheCallerToDrop) {
  EXPECT_EQ(PageAddress("/f?kw=1&amp;pn=2", kForum, RelativeAddress::KeepAsWritten), "/f?kw=1&pn=2");
  EXPECT_EQ(PageAddress("//h.example.com/p?a=1&amp;b=2", kForum, RelativeAddress::KeepAsWritten),
            "https://h.example.com/p?a=1&b=2");
  EXPECT_EQ(PageAddress("http://h.example.com/p", kForum, RelativeAddress::KeepAsWritten), "http://h.example.com/p");
}

}  // namespace
