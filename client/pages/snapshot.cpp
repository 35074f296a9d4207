/*
 * Keeps numbered copies of shown pages. TakeSnapshot swaps the title strip image in a copy of the
 * page and advances a counter that wraps from 20 back to 1. It writes the copy to historyN.htm and
 * appends a labelled node to a deque capped at 20, telling the caller when the oldest node was
 * dropped.
 */
#include "client/pages/snapshot.h"

#include <fstream>

#include "client/pages/page_frame.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"

namespace {
// The live page shows title.jpg; its copies show title2.jpg.
std::string WithSnapshotStrip(std::string html) {
  // The search runs on an ASCII-lowered copy, but the replacement goes into the original at the
  // same offset, which lowering keeps; only the first match is replaced.
  std::string lower = html;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::size_t at = lower.find("title.jpg");
  if (at != std::string::npos) html.replace(at, 9, "title2.jpg");
  return html;
}
}  // namespace

std::string SnapshotLabel(const PageState& state, const std::string& time) {
  const std::string at = "@" + time;
  switch (state.kind) {
    case PageKind::kOverview:
      return (state.weibo ? "快照：微博话题"_gbk : "快照：我的新闻"_gbk) + at;
    case PageKind::kAllSubscriptions:
      return "快照：全部订阅新闻"_gbk + at;
    case PageKind::kSubscriptionColumn:
    case PageKind::kSubscribedPage:
      return "快照："_gbk + state.name + "订阅新闻"_gbk + at;
    default:
      return "快照："_gbk + state.name + (state.weibo ? "微博"_gbk : "新闻"_gbk) + at;
  }
}

std::string SnapshotKeeper::PathOf(int number) const {
  return ImageFolderFile("history" + std::to_string(number) + ".htm");
}

Snapshot SnapshotKeeper::TakeSnapshot(const std::string& pageHtml, const PageState& state) {
  Snapshot shot;
  const std::string copy = WithSnapshotStrip(pageHtml);
  // From 0 the first number is 1; after 20 it wraps to 1, so the 21st snapshot overwrites
  // history1.htm.
  counter_ = counter_ >= kMaxSnapshots ? 1 : counter_ + 1;
  shot.node = {SnapshotLabel(state, FormatTime(Now())), counter_};
  shot.path = PathOf(counter_);
  std::ofstream out(shot.path, std::ios::binary | std::ios::trunc);
  out.write(copy.data(), static_cast<std::streamsize>(copy.size()));
  out.close();
  shot.saved = static_cast<bool>(out);
  // The node list is trimmed at the same cap, so node numbers and files stay in step.
  if (nodes_.size() >= kMaxSnapshots) {
    nodes_.pop_front();
    shot.dropOldest = true;
  }
  nodes_.push_back(shot.node);
  return shot;
}
