#pragma once
// The lines of a GBK log file (server.log), without their CR LF.
#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> LogLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The lines that begin with one of the messages, message only, in file order.
inline std::vector<std::string> LogMessages(const std::string& path, const std::vector<std::string>& messages) {
  std::vector<std::string> out;
  for (const std::string& line : LogLines(path))
    for (const std::string& m : messages)
      if (line.rfind(m, 0) == 0) out.push_back(m);
  return out;
}
