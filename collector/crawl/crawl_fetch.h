#pragma once
// Fetching a page of a site nobody described to us.
#include <optional>
#include <string>
#include <string_view>

#include "common/core/datetime.h"

struct SourcePage {
  std::string body;      // from the first <body, <div or <table on; "" for an empty page
  std::string finalUrl;  // the address a script redirect led to, else the one asked for
  // What the page's links and frames are taken against: its <base href> (read by
  // PageAddress against finalUrl), else the address asked for.
  std::string linkBase;
  // The publication time the whole page (head included) states in its metadata.
  std::optional<DateTime> stated;
};

// The page as GBK text cut to its body. A short page that sets "location=" in a script
// is followed there; a page under 500 bytes counts as empty and is asked again of the
// socket client. nullopt when the redirect target or both fallback requests fail: the
// caller then drops the page. The page's <base href> and stated publication time are
// read before it is cut to its body.
std::optional<SourcePage> FetchSourcePage(const std::string& url);
// The same, with the answer of its first request already in hand (its lines joined
// with CR LF as XmlHttpGetBytes gives them; "" when that request failed).
std::optional<SourcePage> FetchSourcePageFrom(const std::string& url, std::string_view firstAnswer);
// The text from the earliest "<body", "<div" or "<table" on, when it has a "<body".
std::string CutToBody(std::string_view text);
// The address of the page's first <base> with an href, read against `pageUrl`; "" when none.
std::string BaseHref(std::string_view text, std::string_view pageUrl);
