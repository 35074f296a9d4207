#pragma once
// The folder of the generated pages (image/ under the program folder) as the web
// views reach it: pages, their style sheets, scripts and pictures are served under
// addresses of the client's own, "newsdesk://pages/<file>", and nothing outside the
// folder is ever served. Plain code; the scheme handler only calls it.
#include <optional>
#include <string>

inline constexpr char kPageScheme[] = "newsdesk";
inline constexpr char kPageHost[] = "pages";
// The user guide is served the same way, "newsdesk://help/<file>", so its pages
// link to each other (a file: page may not open another file: address).
inline constexpr char kHelpHost[] = "help";

// The folder served: ProgramFolder() + "image/".
std::string PageFolder();
// The shipped page assets (style sheets, scripts, pictures): ShippedFolder() +
// "image/". An installed copy reads them from there; a portable one has them in
// its page folder.
std::string PageAssetsFolder();
// The user guide's folder: the program folder's help/, or the shipped one of an
// installed copy.
std::string HelpFolder();
// The folder served under `host` (kPageHost or kHelpHost), "" for any other.
std::string ServedFolder(const std::string& host);

// The regular file of `folder` that a request path names ("/news.htm",
// "/image/layout_line3.gif"), as a full path; nothing when the path leaves the
// folder (also through "..", or a link inside it pointing out), names a folder or
// a missing file. `path` is the percent-decoded path of the address.
std::optional<std::string> PageFolderFile(const std::string& folder, const std::string& path);

// The file a request path names under `host`: for the pages the page folder's own,
// else a shipped asset; for the guide its own; nothing for any other host.
std::optional<std::string> ServedFile(const std::string& host, const std::string& path);

// The request path ("/news.htm") of a file inside `folder`, or nothing when the
// file lies outside it.
std::optional<std::string> PageFolderPath(const std::string& folder, const std::string& file);

// The content type a file is served with, by its extension.
std::string PageFolderContentType(const std::string& file);
