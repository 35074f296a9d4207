#pragma once
// Address arithmetic for crawling sites nobody described to us: turning the href of
// an anchor into an absolute address, the directory and site root of a page, the
// domain key a crawl stays inside, and whether an address looks like a web page.
// Both "http://" and "https://" addresses are absolute and keep their scheme.
#include <string>
#include <string_view>

// The absolute address an anchor (the text from "<a" up to "</a>") points at, or ""
// for none, javascript:, mailto:, "#" and results shorter than 3 bytes.
std::string ResolveHref(std::string_view anchor, std::string_view pageUrl);
// `rel` taken against the directory `base`: "/x" from the site root, "../" climbs.
std::string ResolveRelative(std::string_view base, std::string_view rel);
// The directory of a page address, with a trailing '/'. A last segment without
// "." or "?" is taken for a directory.
std::string BaseDirectory(std::string_view url);
// Scheme, host and the first '/'.
std::string SiteRoot(std::string_view url);
// One directory up (the address ends in '/').
std::string ParentDirectory(std::string_view url);
// The host of a source's start address without its first label ("www.a.com" -> "a.com"),
// unless the host has fewer than two dots or begins with a number.
std::string DomainKey(std::string_view website);
// False for addresses of videos, archives, pictures and other files that are no page.
bool IsPageLink(std::string_view url);
// True when the address begins with "http://" or "https://" (any case).
bool IsAbsoluteUrl(std::string_view url);
