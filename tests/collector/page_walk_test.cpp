// A result page walked by offset leaves, after every step, exactly what the same
// steps leave of a string they erase from.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "collector/lines/page_walk.h"
#include "common/core/gbk.h"
#include "common/text/markup.h"
#include "common/text/page_text.h"

namespace {

struct UpTo {
  long n;
};
struct Before {
  std::string marker;
};
struct UpToMarker {  // the lines' usual step: up to a marker found in what is left, plus a few bytes
  std::string marker;
  long plus;
};
using Step = std::variant<UpTo, Before, UpToMarker>;

TEST(PageWalk, EveryStepLeavesWhatTheErasingStepLeaves) {
  const std::string page = "<ul><li class=\"a\">甲</li><LI>乙</li>\n<li>丙</li></ul>尾"_gbk;
  const std::vector<std::vector<Step>> walks = {
      {UpTo{0}, UpTo{-5}, UpTo{3}, UpTo{1}, UpTo{100000}, UpTo{2}},
      {Before{"<li>"}, Before{"<li>"}, UpTo{1}, Before{"<li>"}, Before{"absent"}, Before{"尾"_gbk}},
      {UpToMarker{"</li>", 4}, UpToMarker{"</li>", 4}, UpToMarker{"</li>", 4}, UpToMarker{"</li>", 4}},
      {UpToMarker{"<li", -20}, UpToMarker{"absent", 3}, UpToMarker{"<LI>", 0}, UpToMarker{"</ul>", 5}},
  };
  for (std::size_t w = 0; w < walks.size(); ++w) {
    std::string erased = page;
    PageWalk walked(page);
    for (std::size_t s = 0; s < walks[w].size(); ++s) {
      const Step& step = walks[w][s];
      if (const auto* u = std::get_if<UpTo>(&step)) {
        DeleteUpTo(erased, u->n);
        DeleteUpTo(walked, u->n);
      } else if (const auto* b = std::get_if<Before>(&step)) {
        DeleteBefore(erased, b->marker);
        DeleteBefore(walked, b->marker);
      } else {
        const auto& m = std::get<UpToMarker>(step);
        DeleteUpTo(erased, PosNoCase(m.marker, erased) + m.plus);
        DeleteUpTo(walked, PosNoCase(m.marker, walked) + m.plus);
      }
      ASSERT_EQ(walked.Rest(), erased) << "walk " << w << ", step " << s;
      // what the lines cut from what is left comes out the same
      EXPECT_EQ(CutBetween(walked, "<li", "</li>"), CutBetween(erased, "<li", "</li>")) << "walk " << w << ", step " << s;
      EXPECT_EQ(CutBetweenFrom(walked, "<li", "</li>"), CutBetweenFrom(erased, "<li", "</li>"));
    }
  }
  PageWalk cleared(page);
  DeleteUpTo(cleared, 4);
  cleared.Clear();
  EXPECT_TRUE(cleared.Rest().empty());
  DeleteUpTo(cleared, 10);
  EXPECT_TRUE(cleared.Rest().empty());
}

}  // namespace
