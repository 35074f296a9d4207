#include "client/dialogs/settings_rules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "client/app/client_settings.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"

int ClampToRange(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

int ClampToRange(const std::string& text, int low, int high) {
  std::string t = text;
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) return low;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (*end != '\0') return low;
  if (v < low) return low;
  if (v > high) return high;
  return static_cast<int>(v);
}

namespace {

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i])))
      return false;
  return true;
}

std::uint32_t U32(const std::string& b, size_t at) {
  if (at + 4 > b.size()) throw std::out_of_range("shortcut");
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
         static_cast<unsigned char>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t U16(const std::string& b, size_t at) {
  if (at + 2 > b.size()) throw std::out_of_range("shortcut");
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// The local base path of a Shell Link file: header (76 bytes), the optional
// item-id list, then the link-information block.
std::string LnkLocalBasePath(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    if (U32(b, 0) != 0x4C) return "";
    const std::uint32_t flags = U32(b, 20);
    size_t at = 76;
    if (flags & 0x1) at += 2 + U16(b, at);  // HasLinkTargetIDList
    if (!(flags & 0x2)) return "";          // HasLinkInfo
    const size_t info = at;
    const std::uint32_t infoFlags = U32(b, info + 8);
    if (!(infoFlags & 0x1)) return "";  // VolumeIDAndLocalBasePath
    const size_t base = info + U32(b, info + 16);
    size_t end = b.find('\0', base);
    if (end == std::string::npos) return "";
    return b.substr(base, end - base);  // ANSI code page text: GBK
  } catch (const std::out_of_range&) {
    return "";
  }
}

// The program of a desktop launcher's Exec line (first word, quotes removed).
std::string DesktopExec(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  bool inEntry = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') inEntry = line == "[Desktop Entry]";
    if (!inEntry || line.rfind("Exec=", 0) != 0) continue;
    std::string cmd = line.substr(5);
    std::string program;
    if (!cmd.empty() && cmd[0] == '"') {
      size_t close = cmd.find('"', 1);
      program = cmd.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
      program = cmd.substr(0, cmd.find(' '));
    }
    if (!program.empty() && program.find('/') == std::string::npos) {
      // A bare name: look it up on the search path.
      const char* p = std::getenv("PATH");
      std::stringstream dirs(p ? p : "/usr/bin:/bin");
      std::string dir;
      while (std::getline(dirs, dir, ':'))
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
    }
    return program;
  }
  return "";
}

}  // namespace

std::string ShortcutTarget(const std::string& path) {
  if (EndsWithNoCase(path, ".lnk")) return LnkLocalBasePath(path);
  if (EndsWithNoCase(path, ".desktop")) return Utf8ToGbk(DesktopExec(GbkToUtf8(path)));
  std::error_code ec;
  const std::filesystem::path p(GbkToUtf8(path));
  if (std::filesystem::is_symlink(p, ec)) {
    auto target = std::filesystem::canonical(p, ec);
    if (!ec) return Utf8ToGbk(target.string());
  }
  return path;
}

bool IsProgramPath(const std::string& path) {
  if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".exe") == 0) return true;
  if (EndsWithNoCase(path, ".exe")) return false;
  struct stat st {};
  const std::string native = GbkToUtf8(path);
  return stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(native.c_str(), X_OK) == 0;
}

SyssetVerdict ValidateSysset(const std::string& jysoft, const std::string& explorer,
                             const std::string& pageopenstyle) {
  if (!jysoft.empty() && !IsProgramPath(jysoft))
    return {"交易软件名无效，必须是可执行文件!"_gbk, SyssetField::TradingProgram, false};
  if (!explorer.empty()) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(GbkToUtf8(explorer)), ec))
      return {"指定浏览器程序不存在！"_gbk, SyssetField::Browser, true};
    if (!IsProgramPath(explorer))
      return {"指定浏览器程序无效，必须是可执行文件!"_gbk, SyssetField::Browser, true};
  }
  if (pageopenstyle == "指定浏览器"_gbk && explorer.empty())
    return {"请选择指定的浏览器！"_gbk, SyssetField::Browser, false};
  return {};
}

void SaveSysset(Connection& db, const ClientSettings& s) {
  db.Execute("update sysset set autorefreshtime=" + std::to_string(s.autorefreshtime) +
             ",stockweb=" + Q(s.stockweb) + ",clshomenum=" + std::to_string(s.clshomenum) +
             ",clsnum=" + std::to_string(s.clsnum) + ",webopenstyle=" + Q(s.webopenstyle) +
             ",simnum=" + std::to_string(s.simnum) + ",newinfo=" + Q(s.newinfo) + ",jysoft=" + Q(s.jysoft));
  Recordset rs = db.Open("select * from sysset ");
  if (rs.Eof()) return;
  rs.Edit();
  rs.Set("multiKey", s.multiKey);
  rs.Set("news", s.news);
  rs.Set("blog", s.blog);
  rs.Set("bbs", s.bbs);
  rs.Set("bicon", s.bicon);
  rs.Set("tieba", s.tieba);
  rs.Set("weibo", s.weibo);
  rs.Set("showweb", s.showweb);
  rs.Set("bweixing", s.bweixing);
  rs.Set("showstock", s.showstock);
  rs.Set("days", s.days);
  if (rs.HasField("cjjg")) rs.Set("cjjg", s.cjjg);
  rs.Set("pageopenstyle", s.pageopenstyle);
  rs.Set("wbuser", s.wbuser);
  rs.Set("wbpwd", s.wbpwd);
  rs.Set("newstyle", s.newstyle);
  rs.Set("explorer", s.explorer);
  rs.Set("bClassbyKey", s.bClassbyKey);
  rs.Set("bk0", s.bk0);
  rs.Set("st0", s.st0);
  rs.Set("bbbsstyle", s.bbbsStyle);
  rs.Set("newsnum", s.newsnum);
  rs.Set("OrderCjfs", s.OrderCjfs);
  rs.Set("bprox", s.bprox);
  rs.Set("proxip", s.proxip);
  rs.Set("proxport", s.proxport);
  rs.Set("st1", s.multimedia ? 1 : 0);
  rs.Post();
}
