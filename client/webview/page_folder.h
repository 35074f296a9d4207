#pragma once
// The folder of the generated pages (image/ under the program folder) as the web
// views reach it: pages, their style sheets, scripts and pictures are served under
// addresses of the client's own, "newsdesk://pages/<file>", and nothing outside the
// folder is ever served. Plain code; the scheme handler only calls it.
#include <optional>
#include <string>

inline constexpr char kPageScheme[] = "newsdesk";
inline constexpr char kPageHost[] = "pages";

// The folder served: ProgramFolder() + "image/".
std::string PageFolder();
// The shipped page assets (style sheets, scripts, pictures): ShippedFolder() +
// "image/". An installed copy reads them from there; a portable one has them in
// its page folder.
std::string PageAssetsFolder();

// The regular file of `folder` that a request path names ("/news.htm",
// "/image/layout_line3.gif"), as a full path; nothing when the path leaves the
// folder (also through "..", or a link inside it pointing out), names a folder or
// a missing file. `path` is the percent-decoded path of the address.
std::optional<std::string> PageFolderFile(const std::string& folder, const std::string& path);

// The file a request path names: the page folder's own, else a shipped asset.
std::optional<std::string> ServedPageFile(const std::string& path);

// The request path ("/news.htm") of a file inside `folder`, or nothing when the
// file lies outside it.
std::optional<std::string> PageFolderPath(const std::string& folder, const std::string& file);

// The content type a file is served with, by its extension.
std::string PageFolderContentType(const std::string& file);
