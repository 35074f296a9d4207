#pragma once
// Copies of the pages shown, kept as history1.htm to history20.htm in the image
// folder, so the user can go back to a page as it looked (with its "new" marks).
#include <deque>
#include <string>

#include "client/pages/page_state.h"

struct SnapshotNode {
  std::string label;  // "快照：...@hh:mm:ss" (GBK)
  int number = 0;     // the file number, 1 to 20
};

struct Snapshot {
  bool saved = false;
  std::string path;      // full path of the snapshot file
  SnapshotNode node;     // the node to add at the end of the history tree
  bool dropOldest = false;  // the tree held 20 nodes: delete its first node first
};

// The snapshot counter and the nodes of the history tree, oldest first.
class SnapshotKeeper {
 public:
  static constexpr int kMaxSnapshots = 20;

  // Saves the copy of the page just shown and adds its node. The caller sets its
  // history index to -1, adds the path to its back-and-forward list and mirrors the
  // node change in its tree.
  Snapshot TakeSnapshot(const std::string& pageHtml, const PageState& state);

  const std::deque<SnapshotNode>& Nodes() const { return nodes_; }
  std::string PathOf(int number) const;

 private:
  int counter_ = 0;
  std::deque<SnapshotNode> nodes_;
};

// The label of a snapshot of the page of this state, taken at `time` ("hh:mm:ss").
std::string SnapshotLabel(const PageState& state, const std::string& time);
