#pragma once
// The main window's layout as saved in sysset at exit, and the placement rule
// applied at start.
#include <string>
#include <vector>

struct WindowBox {
  bool maximised = false;
  bool minimised = false;
  int left = 0, top = 0, width = 0, height = 0;
  int linksHeight = 0;  // p5height
  int leftWidth = 0;    // p2width
};

// The smallest sizes of the main window's panels: a saved splitter position
// never hides the trees, the common links, the left panel or the results.
inline constexpr int kTreesMinHeight = 150;
inline constexpr int kLinksMinHeight = 60;
inline constexpr int kLeftPanelMinWidth = 150;
inline constexpr int kResultsMinWidth = 320;

// The update statements of the exit, in order.
std::vector<std::string> WindowLayoutStatements(const WindowBox& box);

// A saved width or height below 301 opens the window maximised.
bool OpensMaximised(int savedWidth, int savedHeight);
