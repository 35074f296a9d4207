// The page folder as the web views reach it: which request paths name a file of the
// folder, and the client's Chromium flags.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/webview/engine_profile.h"
#include "client/webview/page_folder.h"
#include "tests/support/temp_program_folder.h"

namespace {
namespace fs = std::filesystem;

TEST(PageFolder, ServesOnlyRegularFilesInsideTheFolder) {
  TempProgramFolder folder;
  const std::string root = PageFolder();
  // Pages are served from the image/ subfolder, so the folder's own files lie outside the root.
  ASSERT_EQ(root, folder.Path() + "image/");
  std::ofstream(folder.Path() + "secret.txt") << "outside";
  fs::create_directories(root + "sub");
  std::ofstream(root + "sub/page.htm") << "inside";
  // Both links lie inside the root but point outside it, one to a file and one to a folder.
  fs::create_symlink(folder.Path() + "secret.txt", root + "link.txt");
  fs::create_symlink(folder.Path(), root + "up");

  // Only regular files whose resolved path stays inside the root are served. A path through ..
  // that ends back inside, such as /sub/../base.css, is served; folders, empty paths, backslashes
  // and anything resolving outside are not.
  const std::pair<const char*, const char*> cases[] = {
      {"/base.css", "base.css"},
      {"/image/layout_line3.gif", "image/layout_line3.gif"},
      {"/sub/page.htm", "sub/page.htm"},
      {"/sub/../base.css", "base.css"},
      {"/../secret.txt", nullptr},
      {"/sub/../../secret.txt", nullptr},
      {"/link.txt", nullptr},          // a link inside pointing out
      {"/up/secret.txt", nullptr},     // a folder link pointing out
      {"/missing.htm", nullptr},
      {"/sub", nullptr},               // a folder
      {"/", nullptr},
      {"", nullptr},
      {"/..\\secret.txt", nullptr},
      {"/etc/passwd", nullptr},
      {"//etc/passwd", nullptr},
  };
  for (auto [path, expected] : cases) {
    const auto file = PageFolderFile(root, path);
    if (expected) {
      ASSERT_TRUE(file.has_value()) << path;
      // The result is compared with the canonical path, so links and .. are already resolved in
      // what is returned.
      EXPECT_EQ(*file, fs::canonical(root + expected).string()) << path;
    } else {
      // Shows what was returned when a path should have been refused.
      EXPECT_FALSE(file.has_value()) << path << " -> " << file.value_or("");
    }
  }
}

TEST(PageFolder, MapsFilesOfTheFolderToRequestPaths) {
  TempProgramFolder folder;
  const std::string root = PageFolder();
  // Maps the other way: a file inside the root becomes "/" plus its path relative to the root.
  EXPECT_EQ(PageFolderPath(root, root + "news.htm"), "/news.htm");
  EXPECT_EQ(PageFolderPath(root, root + "history7.htm"), "/history7.htm");
  // The ../image/ detour resolves back into the root, so the file still maps.
  EXPECT_EQ(PageFolderPath(root, root + "../image/order.htm"), "/order.htm");
  EXPECT_FALSE(PageFolderPath(root, folder.Path() + "news.mdb").has_value());
  EXPECT_FALSE(PageFolderPath(root, "/etc/passwd").has_value());
  // The root itself is not a file, so it has no request path.
  EXPECT_FALSE(PageFolderPath(root, root).has_value());
}

TEST(PageFolder, ContentTypesByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"news.htm", "text/html"}, {"BASE.CSS", "text/css"},  {"weibo.js", "text/javascript"},
      {"more.gif", "image/gif"}, {"title.jpg", "image/jpeg"}, {"x.png", "image/png"},
      {"news.mdb", "application/octet-stream"},
  };
  // The extension is matched regardless of case (BASE.CSS), and unknown extensions get
  // application/octet-stream.
  for (auto [file, type] : cases) EXPECT_EQ(PageFolderContentType(file), type) << file;
}

TEST(EngineFlags, AddsTheClientsFlagsAndKeepsTheUsers) {
  const struct {
    const char* user;
    bool sandboxed;
    const char* expected;
  } cases[] = {
      {"", false, "--renderer-process-limit=1 --no-zygote"},
      // With the sandbox on, renderers keep their zygote.
      {"", true, "--renderer-process-limit=1"},
      {"--disable-gpu", false, "--disable-gpu --renderer-process-limit=1 --no-zygote"},
      // The user's own value of a flag wins.
      {"--renderer-process-limit=3 --no-sandbox", true, "--renderer-process-limit=3 --no-sandbox"},
  };
  // Flags the user did not give are appended after the user's own, and --no-zygote is added only
  // when the sandbox is off.
  for (const auto& c : cases) EXPECT_EQ(EngineFlags(c.user, c.sandboxed), c.expected) << c.user;
  // Adding twice adds nothing more.
  EXPECT_EQ(EngineFlags(EngineFlags("", false), false), EngineFlags("", false));
}
}  // namespace
