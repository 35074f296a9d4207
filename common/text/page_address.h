#pragma once
// Addresses found on pages, read as browsers read them: the one way every crawl,
// result page and search parser turns what a page writes (an href, a frame's src,
// a script redirect, a <base href>) into the address it stores, compares and fetches.
// Both "http://" and "https://" addresses are absolute and keep their scheme.
#include <string>
#include <string_view>

// What becomes of an address relative to the page.
enum class RelativeAddress {
  Resolve,        // taken against the page's directory
  KeepAsWritten,  // returned as written (decoded), for callers that only take absolute ones
};

// The address a page writes (quotes already removed), with its character references
// decoded (&amp; -> &, &#x4E2D; -> the GBK character) and its blanks trimmed. A
// scheme-relative address ("//host/path") takes the page's scheme and its own host
// ("//host" alone becomes "scheme://host/"); an absolute one stays as it is; any
// other is resolved with ResolveRelative(BaseDirectory(pageUrl), ...) or kept.
std::string PageAddress(std::string_view written, std::string_view pageUrl,
                        RelativeAddress relative = RelativeAddress::Resolve);

// The address without its first "http://" or "https://" (whichever comes first, any case).
std::string WithoutScheme(std::string_view url);
// True when the address begins with "http://" or "https://" (any case).
bool IsAbsoluteUrl(std::string_view url);
// `rel` taken against the directory `base`: "/x" from the site root, "../" climbs.
std::string ResolveRelative(std::string_view base, std::string_view rel);
// The directory of a page address, with a trailing '/'. A last segment without
// "." or "?" is taken for a directory.
std::string BaseDirectory(std::string_view url);
// Scheme, host and the first '/'.
std::string SiteRoot(std::string_view url);
// One directory up (the address ends in '/').
std::string ParentDirectory(std::string_view url);
