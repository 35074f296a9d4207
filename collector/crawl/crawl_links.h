#pragma once
// Taking the links and frames out of a fetched page.
#include <string>
#include <string_view>
#include <vector>

struct PageLinks {
  std::vector<std::string> links;   // absolute addresses
  std::vector<std::string> titles;  // the anchor text (or its title attribute), parallel to links
};

// The page's anchors in order, at most 2,000 (with a 1 ms pause before each). An
// anchor is kept when it has a text (or title attribute) and an address longer than 9 bytes.
PageLinks ExtractLinks(std::string_view body, std::string_view pageUrl);

// One kept anchor and where it lies in the page it was read from.
struct PageAnchor {
  std::size_t begin = 0;  // index of its "<a"
  std::size_t end = 0;    // index just past its "</a>"
  std::string link;       // absolute address
  std::string title;      // as ExtractLinks gives it
};
// The anchors ExtractLinks keeps, of a page already without <select> and <script>
// elements (StripSelectScript), with their places in that page.
std::vector<PageAnchor> PageAnchors(std::string_view page, std::string_view pageUrl);
// The addresses of the page's frames, then of its inline frames, at most 20 of each,
// relative ones taken against `base`; frames of schemes the collector cannot
// fetch (about:blank, javascript:, chrome-extension:, ...) are left out.
std::vector<std::string> FrameLinks(std::string_view base, std::string_view body);
// The text without its <select>...</select> and <script>...</script> elements.
std::string StripSelectScript(std::string_view text);
