// The markup helpers on whole pages: the same results as deleting one element at a
// time and searching again from the start, in one pass. The pages here hold 20,000
// elements; a search from the start after every deletion would take minutes on them.
#include <gtest/gtest.h>

#include <string>

#include "common/core/gbk.h"
#include "common/text/byte_text.h"
#include "common/text/markup.h"
#include "common/text/page_text.h"

namespace {

// Deletes one span at a time, searching from the start after each deletion.
std::string DeleteSpansOneByOne(std::string text, std::string_view open, std::string_view close, long max) {
  for (long n = 0; n < max; ++n) {
    const int a = PosNoCaseFrom(open, text, 1);
    if (a <= 0) break;
    const int b = PosNoCaseFrom(close, text, a);
    if (b <= 0) break;
    text.erase(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a) + close.size());
  }
  return text;
}

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(LargePages, DeletingSpansInOnePassMatchesSearchingAgainFromTheStart) {
  struct Case {
    const char* what;
    std::string text;
    std::string open, close;
    long max;
  };
  const Case cases[] = {
      {"plain", "a<script>x</script>b<SCRIPT>y</Script>c", "<script", "</script>", 100},
      {"an opening made by a deletion", "<scr<script>1</script>ipt>2</script>3", "<script", "</script>", 100},
      {"openings nested three deep", "<s<s<sa</a>a</a>a</a>!", "<sa", "</a>", 100},
      {"no closing marker", "x<script>open", "<script", "</script>", 100},
      {"the bound on deletions", "<a x</a><a y</a><a z</a>", "<a ", "</a>", 2},
      {"a closing marker before the opening", "</a>q<a b</a>r", "<a ", "</a>", 100},
      {"double-byte characters around the seam", "中<a b</a>文<a 字</a>完"_gbk, "<a ", "</a>", 100},
      {"a lead byte that hides a match", "\xB0<a b</a><a c</a>", "<a ", "</a>", 100},
      {"tags", "x>y<a<b>c>d<e", "<", ">", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(bytetext::DeleteSpans(c.text, c.open, c.close, c.max),
              DeleteSpansOneByOne(c.text, c.open, c.close, c.max));
  }
}

TEST(LargePages, EveryHelperReadsAPageOfTwentyThousandElementsAtOnce) {
  const std::string tags = Repeat("<b>x</b>", 20000);
  EXPECT_EQ(StripTags(tags), std::string(20000, 'x'));
  EXPECT_EQ(StripTagsNbsp(Repeat("<i>&nbsp;y", 20000)), std::string(20000, 'y'));

  // RemoveAnchors stops after 1001 anchors; the rest stays.
  const std::string anchors = Repeat("<a href=x>t</a>", 20000);
  EXPECT_EQ(RemoveAnchors(anchors), Repeat("<a href=x>t</a>", 20000 - 1001));

  const std::string blanks = Repeat("　"_gbk, 300000);
  EXPECT_EQ(ReplaceAllNoCase(blanks + "a", "　"_gbk, ""), "a");
  EXPECT_EQ(ReplaceAllNoCase(Repeat("aB", 100000), "ab", "c"), std::string(100000, 'c'));
}

}  // namespace
