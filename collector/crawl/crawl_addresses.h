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

// True when the address a page writes (quotes removed) begins with a scheme other
// than http or https (javascript:, mailto:, data:, about:, blob:, chrome-extension:,
// ftp:, ...): nothing the collector can fetch, so no link or frame to follow.
// Character references are decoded first; relative addresses have no scheme.
bool UnfetchableScheme(std::string_view written);
// The absolute address an anchor (the text from "<a" up to "</a>") points at, read
// by PageAddress, or "" for none, javascript:, mailto: and other unfetchable
// schemes, "#" and results shorter than 3 bytes.
std::string ResolveHref(std::string_view anchor, std::string_view pageUrl);
// The host of a source's start address without its first label ("www.a.com" -> "a.com"),
// unless the host has fewer than two dots or begins with a number.
std::string DomainKey(std::string_view website);
// False for addresses of videos, archives, pictures and other files that are no page.
bool IsPageLink(std::string_view url);
