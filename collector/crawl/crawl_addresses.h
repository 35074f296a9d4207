#pragma once
// Address arithmetic for crawling sites nobody described to us: turning the href of
// an anchor into an absolute address, the directory and site root of a page, the
// domain key a crawl stays inside, and whether an address looks like a web page.
// The arithmetic itself (PageAddress, ResolveRelative, BaseDirectory, SiteRoot,
// ParentDirectory, IsAbsoluteUrl) is common/text/page_address.h, which every place
// that reads an address off a page shares.
#include <string>
#include <string_view>

#include "common/text/page_address.h"

// The absolute address an anchor (the text from "<a" up to "</a>") points at, read
// by PageAddress, or "" for none, javascript:, mailto:, "#" and results shorter
// than 3 bytes.
std::string ResolveHref(std::string_view anchor, std::string_view pageUrl);
// The host of a source's start address without its first label ("www.a.com" -> "a.com"),
// unless the host has fewer than two dots or begins with a number.
std::string DomainKey(std::string_view website);
// False for addresses of videos, archives, pictures and other files that are no page.
bool IsPageLink(std::string_view url);
