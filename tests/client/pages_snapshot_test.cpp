// Snapshots: the rotation over history1.htm to history20.htm, the nodes of the
// history tree and their labels.
#include "client/pages/snapshot.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "tests/client/pages_fixture.h"

namespace {

class Snapshots : public PagesDb {};

// Twenty-five snapshots are taken one second apart. Node numbers wrap after 20, and from the 21st
// on the oldest node is dropped. The 20 nodes left are those of pages 6 to 25.
TEST_F(Snapshots, TwentyFivePagesLeaveTwentyNodesAndTheNewestFiles) {
  SnapshotKeeper keeper;
  state.kind = PageKind::kOverview;
  for (int i = 1; i <= 25; ++i) {
    SetFixedNow(DateTime::FromParts(2026, 5, 10, 12, 0, i));
    // TITLE.JPG inside the tag is expected back as title2.jpg, while the lowercase title.jpg in
    // the text stays as it is.
    const std::string html = "<img src=\"TITLE.JPG\"> page" + std::to_string(i) + " title.jpg";
    const Snapshot shot = keeper.TakeSnapshot(html, state);
    ASSERT_TRUE(shot.saved);
    // For example, i = 23 gives (22 % 20) + 1 = 3, so it reuses node 3.
    EXPECT_EQ(shot.node.number, (i - 1) % 20 + 1);
    EXPECT_EQ(shot.dropOldest, i > 20);
  }
  ASSERT_EQ(keeper.Nodes().size(), 20u);
  EXPECT_EQ(GbkToUtf8(keeper.Nodes().front().label), "快照：我的新闻@12:00:06");
  EXPECT_EQ(keeper.Nodes().front().number, 6);
  EXPECT_EQ(GbkToUtf8(keeper.Nodes().back().label), "快照：我的新闻@12:00:25");
  for (int n = 1; n <= 20; ++n) {
    // Files 1 to 5 were overwritten by pages 21 to 25; for example, history3.htm holds page 23.
    // Files 6 to 20 still hold their first pages.
    const int page = n <= 5 ? n + 20 : n;
    EXPECT_EQ(RawFile("history" + std::to_string(n) + ".htm"),
              "<img src=\"title2.jpg\"> page" + std::to_string(page) + " title.jpg")
        << n;
  }
}

// A label is the snapshot prefix, then the page name or kind, then a microblog or news suffix,
// then @ and the given time.
TEST(SnapshotLabels, ByPageKindAndMode) {
  struct Case {
    int kind;
    bool weibo;
    const char* name;
    const char* label;
  };
  const Case cases[] = {
      {PageKind::kOverview, true, "", "快照：微博话题@08:09:10"},
      {PageKind::kOverview, false, "", "快照：我的新闻@08:09:10"},
      {PageKind::kCategory, true, "甲类", "快照：甲类微博@08:09:10"},
      {PageKind::kKeyword, true, "alpha", "快照：alpha微博@08:09:10"},
      {PageKind::kKeyword, false, "alpha", "快照：alpha新闻@08:09:10"},
      {PageKind::kAllSubscriptions, false, "", "快照：全部订阅新闻@08:09:10"},
      {PageKind::kSubscribedPage, false, "某页", "快照：某页订阅新闻@08:09:10"},
  };
  for (const Case& c : cases) {
    PageState s;
    s.kind = c.kind;
    s.weibo = c.weibo;
    // Names are passed in GBK, and the label comes back in GBK.
    s.name = Utf8ToGbk(c.name);
    EXPECT_EQ(GbkToUtf8(SnapshotLabel(s, "08:09:10")), c.label);
  }
}

}  // namespace
