// Address arithmetic of the crawler: href resolution, directories, site roots,
// domain keys and page-like addresses, as tables of cases.
#include <gtest/gtest.h>

#include <string>

#include "collector/crawl/crawl_addresses.h"

namespace {

// anchor is the raw tag text; expected is the absolute address, or empty when the tag yields none.
struct HrefCase {
  const char* anchor;
  const char* page;
  const char* expected;
};

class ResolveHrefTable : public ::testing::TestWithParam<HrefCase> {};

// Scheme-relative addresses take the page's scheme with their own host, and a bare host gains a
// trailing slash; numeric hosts keep their port.
TEST_P(ResolveHrefTable, ResolvesAgainstThePage) {
  const HrefCase& c = GetParam();
  // The streamed anchor and page name the failing row, since the table has no case names.
  EXPECT_EQ(ResolveHref(c.anchor, c.page), c.expected) << c.anchor << " on " << c.page;
}

// Relative paths join the page's directory, a leading slash joins the site root, and each ..
// climbs one directory but never above the root. A last segment without a dot, like list, counts
// as a directory, while a query-only href joins the site root. Absolute addresses pass unchanged,
// keeping the case of their scheme. Only a lower-case href is read, with or without blanks around
// the equals sign. Character references are decoded first, so an encoded # or colon still yields
// nothing, as do script, mail, fragment and empty targets.
INSTANTIATE_TEST_SUITE_P(
    Anchors, ResolveHrefTable,
    ::testing::Values(
        HrefCase{R"a(<a href="news/1.html">)a", "http://www.a.com/list/index.html", "http://www.a.com/list/news/1.html"},
        HrefCase{R"a(<a href="/news/1.html">)a", "http://www.a.com/list/index.html", "http://www.a.com/news/1.html"},
        HrefCase{R"a(<a href="../b/2.html">)a", "http://www.a.com/list/sub/i.html", "http://www.a.com/list/b/2.html"},
        HrefCase{R"a(<a href="../../c.html">)a", "http://www.a.com/x/y/z.html", "http://www.a.com/c.html"},
        HrefCase{R"a(<a href="../c.html">)a", "http://www.a.com/", "http://www.a.com/c.html"},
        HrefCase{R"a(<a href='./c.html'>)a", "http://www.a.com/d/", "http://www.a.com/d/c.html"},
        HrefCase{R"a(<a href=c.html target=_blank>)a", "http://www.a.com/d/e.php?id=1", "http://www.a.com/d/c.html"},
        HrefCase{R"a(<a href="list.php?id=3">)a", "http://www.a.com/list", "http://www.a.com/list/list.php?id=3"},
        HrefCase{R"a(<a href="?page=2">)a", "http://www.a.com/list.php?page=1", "http://www.a.com/?page=2"},
        HrefCase{R"a(<a href="http://b.com/x.html">)a", "http://www.a.com/", "http://b.com/x.html"},
        HrefCase{R"a(<a href="HTTP://b.com/x.html">)a", "http://www.a.com/", "HTTP://b.com/x.html"},
        // secure addresses are absolute and keep their scheme through the arithmetic
        HrefCase{R"a(<a href="https://b.com/x.html">)a", "http://www.a.com/", "https://b.com/x.html"},
        HrefCase{R"a(<a href="x.html">)a", "https://www.a.com/n/index.html", "https://www.a.com/n/x.html"},
        HrefCase{R"a(<a href="/x.html">)a", "https://www.a.com/n/index.html", "https://www.a.com/x.html"},
        HrefCase{R"a(<a href="../x.html">)a", "https://www.a.com/n/m/", "https://www.a.com/n/x.html"},
        // numeric hosts with a port
        HrefCase{R"a(<a href="../c.html">)a", "http://127.0.0.1:8080/a/b.html", "http://127.0.0.1:8080/c.html"},
        HrefCase{R"a(<a href="/c.html">)a", "http://127.0.0.1:8080/a/b/", "http://127.0.0.1:8080/c.html"},
        // the spaced attribute forms are accepted, the capital one is not
        HrefCase{R"a(<a href = "x.html">)a", "http://www.a.com/", "http://www.a.com/x.html"},
        HrefCase{R"a(<a href= "x.html">)a", "http://www.a.com/", "http://www.a.com/x.html"},
        HrefCase{R"a(<a HREF="x.html">)a", "http://www.a.com/", ""},
        // as browsers read them: a scheme-relative address takes the page's scheme and
        // its own host; character references are decoded before anything else
        HrefCase{R"a(<a href="//img.b.com/x.html">)a", "https://www.a.com/n/", "https://img.b.com/x.html"},
        HrefCase{R"a(<a href="//img.b.com/x.html">)a", "http://www.a.com/n/", "http://img.b.com/x.html"},
        HrefCase{R"a(<a href="//b.com">)a", "http://www.a.com/n/", "http://b.com/"},
        HrefCase{R"a(<a href="/f?kw=1&amp;pn=2">)a", "http://tieba.a.com/f?kw=x", "http://tieba.a.com/f?kw=1&pn=2"},
        HrefCase{R"a(<a href="//bszs.conac.cn/sitename?method=show&amp;id=5" target=_blank>)a",
                 "http://www.jl.gov.cn/zw/a.html", "http://bszs.conac.cn/sitename?method=show&id=5"},
        HrefCase{R"a(<a href="/wiki/&#x4E2D;.html">)a", "http://www.a.com/", "http://www.a.com/wiki/\xd6\xd0.html"},
        HrefCase{R"a(<a href="&#35;">)a", "http://www.a.com/", ""},
        HrefCase{R"a(<a href="javascript&#58;go()">)a", "http://www.a.com/", ""},
        // no address
        HrefCase{R"a(<a href="javascript:void(0)">)a", "http://www.a.com/", ""},
        HrefCase{R"a(<a href="JavaScript:go()">)a", "http://www.a.com/", ""},
        HrefCase{R"a(<a href="mailto:a@b.com">)a", "http://www.a.com/", ""},
        HrefCase{R"a(<a href="#">)a", "http://www.a.com/", ""},
        HrefCase{R"a(<a href="">)a", "http://www.a.com/", ""},
        HrefCase{R"a(<a name="top">)a", "http://www.a.com/", ""}));

// One address and its expected result, shared by the four single-address tables below.
struct UrlCase {
  const char* url;
  const char* expected;
};

// BaseDirectory trims blanks, lower-cases the scheme and adds http when there is none. A last
// segment with a dot or a query is a file and is dropped; one without a dot, like news, is a
// directory and gains a slash, as does a bare host.
class BaseDirectoryTable : public ::testing::TestWithParam<UrlCase> {};
TEST_P(BaseDirectoryTable, IsTheDirectoryOfThePage) {
  EXPECT_EQ(BaseDirectory(GetParam().url), GetParam().expected) << GetParam().url;
}
INSTANTIATE_TEST_SUITE_P(Urls, BaseDirectoryTable,
                         ::testing::Values(UrlCase{"http://www.a.com", "http://www.a.com/"},
                                           UrlCase{"http://www.a.com/", "http://www.a.com/"},
                                           UrlCase{"http://www.a.com/news", "http://www.a.com/news/"},
                                           UrlCase{"http://www.a.com/news/a.html", "http://www.a.com/news/"},
                                           UrlCase{"http://www.a.com/list?p=2", "http://www.a.com/"},
                                           UrlCase{"  http://a.com/b  ", "http://a.com/b/"},
                                           UrlCase{"HTTP://www.a.com/x/", "http://www.a.com/x/"},
                                           UrlCase{"https://www.a.com/x/y.htm", "https://www.a.com/x/"},
                                           UrlCase{"https://www.a.com", "https://www.a.com/"},
                                           UrlCase{"www.a.com/x/y.htm", "http://www.a.com/x/"}));

// SiteRoot keeps the scheme and host, including a port, and drops the whole path.
class SiteRootTable : public ::testing::TestWithParam<UrlCase> {};
TEST_P(SiteRootTable, IsSchemeHostAndSlash) { EXPECT_EQ(SiteRoot(GetParam().url), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Urls, SiteRootTable,
                         ::testing::Values(UrlCase{"http://www.a.com/x/y/", "http://www.a.com/"},
                                           UrlCase{"http://www.a.com", "http://www.a.com/"},
                                           UrlCase{"http://127.0.0.1:81/a/b.html", "http://127.0.0.1:81/"},
                                           UrlCase{"https://www.a.com/x", "https://www.a.com/"}));

// ParentDirectory drops the last directory; at the site root it returns the root unchanged.
class ParentDirectoryTable : public ::testing::TestWithParam<UrlCase> {};
TEST_P(ParentDirectoryTable, ClimbsOneDirectory) {
  EXPECT_EQ(ParentDirectory(GetParam().url), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Urls, ParentDirectoryTable,
                         ::testing::Values(UrlCase{"http://www.a.com/x/y/", "http://www.a.com/x/"},
                                           UrlCase{"http://www.a.com/x/", "http://www.a.com/"},
                                           UrlCase{"http://www.a.com/", "http://www.a.com/"},
                                           UrlCase{"https://a.com/x/", "https://a.com/"}));

// Hosts of three or more labels lose their first label unless it is all digits, as in the 123
// case. Two-label hosts, and numeric hosts with their port, are kept whole. The scheme is dropped
// in any case and may be missing altogether.
class DomainKeyTable : public ::testing::TestWithParam<UrlCase> {};
TEST_P(DomainKeyTable, DropsTheFirstLabelOfNamedHosts) {
  EXPECT_EQ(DomainKey(GetParam().url), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Sites, DomainKeyTable,
                         ::testing::Values(UrlCase{"http://www.sina.com.cn/news/", "sina.com.cn"},
                                           UrlCase{"http://news.163.com", "163.com"},
                                           UrlCase{"http://a.com/x", "a.com"},
                                           UrlCase{"http://127.0.0.1:8080/x", "127.0.0.1:8080"},
                                           UrlCase{"http://123.abc.com/", "123.abc.com"},
                                           UrlCase{"https://www.a.com/", "a.com"},
                                           UrlCase{"HTTPS://www.a.com/", "a.com"},
                                           UrlCase{"www.b.com", "b.com"}));

struct RelativeCase {
  const char* base;
  const char* rel;
  const char* expected;
};
// ResolveRelative trims both parts, drops ./ segments, resolves a leading slash to the site root
// and stops .. at the root.
class ResolveRelativeTable : public ::testing::TestWithParam<RelativeCase> {};
TEST_P(ResolveRelativeTable, JoinsBaseAndRelative) {
  EXPECT_EQ(ResolveRelative(GetParam().base, GetParam().rel), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Pairs, ResolveRelativeTable,
                         ::testing::Values(RelativeCase{"http://a.com/x/", "/y.html", "http://a.com/y.html"},
                                           RelativeCase{"http://a.com/x/y/", "../../z.html", "http://a.com/z.html"},
                                           RelativeCase{"http://a.com/", "../z.html", "http://a.com/z.html"},
                                           RelativeCase{"http://a.com/x/", "./././z.html", "http://a.com/x/z.html"},
                                           RelativeCase{" http://a.com/x/ ", " z.html ", "http://a.com/x/z.html"}));

// page is true when the address should count as a page rather than a file.
struct PageCase {
  const char* url;
  bool page;
};
// Page extensions, a query after them and directory addresses count as pages. File extensions in
// any case, even with a trailing blank, do not, and neither does a host whose first label is
// video, whatever the path.
class IsPageLinkTable : public ::testing::TestWithParam<PageCase> {};
TEST_P(IsPageLinkTable, TellsPagesFromFiles) { EXPECT_EQ(IsPageLink(GetParam().url), GetParam().page) << GetParam().url; }
INSTANTIATE_TEST_SUITE_P(Urls, IsPageLinkTable,
                         ::testing::Values(PageCase{"http://a.com/x.html", true}, PageCase{"http://a.com/x.shtml", true},
                                           PageCase{"http://a.com/x.htm", true}, PageCase{"http://a.com/x.asp", true},
                                           PageCase{"http://a.com/x.aspx", true}, PageCase{"http://a.com/x.php", true},
                                           PageCase{"http://a.com/x.php?id=1", true}, PageCase{"http://a.com/dir/", true},
                                           PageCase{"http://a.com/f.zip", false}, PageCase{"http://a.com/a.JPG", false},
                                           PageCase{"http://a.com/a.pdf ", false}, PageCase{"http://a.com/f.torrent", false},
                                           PageCase{"http://a.com/s.mp4", false}, PageCase{"http://a.com/p.7z", false},
                                           PageCase{"http://video.a.com/x.html", false},
                                           PageCase{"https://a.com/x.html", true}));

}  // namespace
