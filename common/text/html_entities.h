#pragma once
// Character references of HTML in GBK text: named ("&amp;", "&ldquo;"), decimal
// ("&#20013;") and hexadecimal ("&#x4E2D;"), read the way browsers read them in
// attribute values and in text. Addresses, link texts and feed fields go through
// this one decoder before they are resolved, compared or stored.
#include <string>
#include <string_view>

// The text with every character reference replaced by the character it names, in
// GBK; a character GBK cannot hold becomes '?'. A named reference needs its ';',
// except the five that pages often write without one (&amp &lt &gt &quot &nbsp),
// which are decoded unless a letter, a figure or '=' follows (so "?a=1&ampx=2" and
// "&amp=" in a query stay as written). A numeric reference may lack its ';'.
// Unknown names and a lone '&' are kept. The no-break space and the other wide
// blanks become a plain space, the zero-width characters and the soft hyphen
// disappear: GBK text has no form for them.
std::string DecodeHtmlEntities(std::string_view text);
