#include "client/startup/window_layout.h"

std::vector<std::string> WindowLayoutStatements(const WindowBox& b) {
  std::vector<std::string> out;
  auto n = [](int v) { return std::to_string(v); };
  if (!b.minimised && !b.maximised && b.height > 300 && b.width > 300)
    out.push_back("update sysset set mainleft=" + n(b.left) + ",maintop=" + n(b.top) + ",mainwidth=" + n(b.width) +
                  ",mainheight=" + n(b.height));
  else if (b.maximised && !b.minimised)
    out.push_back("update sysset set mainleft=" + n(b.left) + ",maintop=" + n(b.top) + ",mainwidth=0,mainheight=0");
  out.push_back("update sysset set p5height=" + n(b.linksHeight) + ",p2width=" + n(b.leftWidth));
  return out;
}

bool OpensMaximised(int savedWidth, int savedHeight) { return savedWidth < 301 || savedHeight < 301; }
