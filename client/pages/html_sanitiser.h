#pragma once
// Scraped titles, summaries, posts and sources go into the generated pages as
// markup. Before they do, they are cleaned so that nothing in them can run in the
// result pane: highlight marks, plain formatting, pictures and http(s) links stay;
// scripts, styles, frames, event attributes and script addresses go. GBK in, GBK out.
#include <string>
#include <string_view>

// Keeps the tags em, b, strong, i, u, s, strike, small, big, sub, sup, br, p, span,
// font (color, size, face), img (src when http(s) or relative, alt, title, width,
// height, border) and a (href when http(s), title, target). Other tags are dropped;
// script, style, frames, objects and the like are dropped with their content. Stray
// "<" becomes "&lt;"; from a tag that the text ends inside, the rest is written as text.
// One pass over the text. Rebuilt tags quote their attribute values with double quotes.
std::string CleanScrapedHtml(std::string_view html);

// An item address for an href: http(s) addresses with '"', '<', '>' and blanks
// escaped; anything else (script addresses, the pages' own pseudo-links) becomes "#".
std::string SafeHref(std::string_view url);

// Text for a double-quoted attribute value or element text: '&' kept, '"', '<', '>'
// written as entities.
std::string EscapeHtml(std::string_view text);
