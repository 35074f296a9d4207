#pragma once
// Addresses inside feeds and pages taken against their base, with the crawl's own
// address arithmetic.
#include <string>
#include <string_view>

// `href` as an absolute address: as it stands when it names http:// or https://,
// scheme-relative ("//host/x") with the base's scheme, otherwise against the
// directory of `base`. "" when href is empty or names another scheme (mailto:,
// javascript:, ...).
std::string ResolveFeedLink(std::string_view base, std::string_view href);
