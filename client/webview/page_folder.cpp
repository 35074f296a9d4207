#include "client/webview/page_folder.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "common/platform/program_folder.h"
#include "common/text/byte_text.h"

namespace fs = std::filesystem;

namespace {
// The canonical form of `p` (links and ".." resolved, missing tail kept) when it
// lies strictly inside `root`, else nothing.
std::optional<fs::path> Inside(const fs::path& root, const fs::path& p) {
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(p, ec);
  if (ec) return std::nullopt;
  auto [r, w] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
  if (r != root.end() || w == resolved.end()) return std::nullopt;
  return resolved;
}

std::optional<fs::path> Root(const std::string& folder) {
  std::error_code ec;
  fs::path root = fs::canonical(folder, ec);
  if (ec) return std::nullopt;
  return root;
}
}  // namespace

std::string PageFolder() { return ProgramFolder() + "image/"; }
std::string HelpFolder() { return ShippedFile("help/"); }

std::string ServedFolder(const std::string& host) {
  if (host == kPageHost) return PageFolder();
  if (host == kHelpHost) return HelpFolder();
  return {};
}

std::string PageAssetsFolder() { return ShippedFolder() + "image/"; }

std::optional<std::string> PageFolderFile(const std::string& folder, const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos || path.find('\\') != std::string::npos)
    return std::nullopt;
  const auto root = Root(folder);
  if (!root) return std::nullopt;
  const auto file = Inside(*root, *root / fs::path(path).relative_path());
  std::error_code ec;
  if (!file || !fs::is_regular_file(*file, ec)) return std::nullopt;
  return file->string();
}

std::optional<std::string> ServedFile(const std::string& host, const std::string& path) {
  const std::string folder = ServedFolder(host);
  if (folder.empty()) return std::nullopt;
  if (auto own = PageFolderFile(folder, path)) return own;
  if (host == kPageHost) return PageFolderFile(PageAssetsFolder(), path);
  return std::nullopt;
}

std::optional<std::string> PageFolderPath(const std::string& folder, const std::string& file) {
  const auto root = Root(folder);
  if (!root) return std::nullopt;
  const auto inside = Inside(*root, fs::path(file));
  if (!inside) return std::nullopt;
  return "/" + inside->lexically_relative(*root).generic_string();
}

std::string PageFolderContentType(const std::string& file) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".htm", "text/html"},  {".html", "text/html"}, {".css", "text/css"},     {".js", "text/javascript"},
      {".gif", "image/gif"},  {".png", "image/png"},  {".jpg", "image/jpeg"},  {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"}, {".ico", "image/x-icon"},
  };
  const std::string ext = bytetext::LowerAsciiText(fs::path(file).extension().string());
  for (const auto& [e, type] : kTypes)
    if (ext == e) return type;
  return "application/octet-stream";
}
