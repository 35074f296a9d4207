// The operations that take fetched pages apart: the crawl operations (links, frames,
// addresses, articles, dates), the markup and word helpers, and the result-page
// parsers of the quick search. None may fault, and the one-pass deletions give what
// deleting one element at a time and searching again from the start gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/quick_search/new_key_pages.h"
#include "collector/crawl/crawl_addresses.h"
#include "collector/crawl/crawl_article.h"
#include "collector/crawl/crawl_dates.h"
#include "collector/crawl/crawl_fetch.h"
#include "collector/crawl/crawl_links.h"
#include "common/core/gbk.h"
#include "common/text/byte_text.h"
#include "common/text/display_width.h"
#include "common/text/markup.h"
#include "common/text/page_text.h"

namespace {

std::string OneByOne(std::string text, std::string_view open, std::string_view close, long max) {
  for (long n = 0; n < max; ++n) {
    const int a = PosNoCaseFrom(open, text, 1);
    if (a <= 0) break;
    const int b = PosNoCaseFrom(close, text, a);
    if (b <= 0) break;
    text.erase(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a) + close.size());
  }
  return text;
}

std::string ReplaceOneByOne(std::string_view text, std::string_view from, std::string_view to) {
  std::string out, rest(text);
  for (int p; (p = PosNoCase(from, rest)) > 0;) {
    out.append(rest, 0, static_cast<std::size_t>(p - 1));
    out.append(to);
    rest.erase(0, static_cast<std::size_t>(p - 1) + from.size());
  }
  return out + rest;
}

void Expect(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("NEWSDESK_PACE", "0", 1);  // no pauses
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string url = in.ConsumeRandomLengthString(120);
  const std::string word = in.ConsumeRandomLengthString(20);
  const std::string body = in.ConsumeRemainingBytesAsString();

  // Crawl operations.
  const PageLinks links = ExtractLinks(body, url);
  Expect(links.links.size() == links.titles.size() && links.links.size() <= 2000, "links and titles pair up");
  FrameLinks(BaseDirectory(url), body);
  const Article article = FindArticle(word, body);
  Expect(!article.isArticle || !article.date.empty(), "an article has a date");
  FindDate(body);
  CutToBody(body);
  ResolveHref(body, url);
  ResolveRelative(url, word);
  SiteRoot(url);
  ParentDirectory(url);
  DomainKey(url);
  IsPageLink(url);
  HanCount(body);
  DisplayWidth(body);

  // One-pass deletions against one at a time.
  Expect(StripSelectScript(body) ==
             OneByOne(OneByOne(body, "<select", "</select>", 1L << 40), "<script", "</script>", 1L << 40),
         "StripSelectScript");
  Expect(RemoveAnchors(body) == OneByOne(body, "<a ", "</a>", 1001), "RemoveAnchors");
  Expect(StripTags(body) == OneByOne(body, "<", ">", 1L << 40), "StripTags");
  if (!word.empty()) {
    Expect(ReplaceAllNoCase(body, word, "#") == ReplaceOneByOne(body, word, "#"), "ReplaceAllNoCase");
    Expect(bytetext::DeleteSpans(body, word, url.substr(0, 4), 7) == OneByOne(body, word, url.substr(0, 4), 7),
           "DeleteSpans");
  }

  // Markup and word helpers.
  StripTagsLoose(body);
  StripTagsNbsp(body);
  HrefOf(body);
  MarkWords(body, word);
  SplitDelimited(body, '|');
  HasAllWords(word, body);
  ChineseOnly(body);
  CutBetween(body, word, url.substr(0, 3));
  if (body.size() < 600) TitleSimilarity(body, word + url);

  // The quick search's result-page parsers, and the text repair.
  ParseNewsPage(body, url);
  ParseBlogPage(body, url);
  const std::string repaired = RepairGbk(body);
  Expect(RepairGbk(repaired) == repaired, "repair is stable");
  Expect(Utf8ToGbk(GbkToUtf8(repaired)) == repaired, "repaired text converts both ways");
  return 0;
}
