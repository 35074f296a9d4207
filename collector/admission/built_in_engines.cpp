/*
 * Holds the fixed table of built-in engines and reads or writes each engine's on/off switch in the
 * [engines] section of the folder's news.ini.
 */
#include "collector/admission/built_in_engines.h"

#include "common/text/byte_text.h"
#include "common/util/ini.h"

const std::vector<BuiltInEngine>& BuiltInEngines() {
  // Built once, on the first call; the order here is the order the lines run the engines.
  static const std::vector<BuiltInEngine> engines = {
      {"36NS", "360新闻搜索", "新闻"},
      {"BDNS", "百度新闻搜索", "新闻"},
      {"PGNS", "中国搜索新闻", "新闻"},
      {"SOBA", "搜报网报纸搜索", "新闻"},
      {"SINABLOG", "新浪博客搜索", "博客"},
      {"SOGOUBLOG", "搜狗网页搜索（博客）", "博客"},
      {"TYBBS", "天涯论坛搜索", "论坛"},
      {"BDTB", "百度贴吧搜索", "贴吧"},
      {"ZOSO", "中搜论坛搜索", "论坛"},
      {"BINNS", "必应新闻搜索", "新闻"},
      {"BDWB", "百度微博搜索", "微博"},
      {"PGWB", "中国搜索微博", "微博"},
      {"ZOSOWB", "中搜微博搜索", "微博"},
  };
  return engines;
}

std::vector<std::string> EnginesSwitchedOff(const std::string& folder) {
  std::vector<std::string> off;
  for (const BuiltInEngine& e : BuiltInEngines())
    if (bytetext::TrimBlanks(ReadIniSetting(folder, "engines", e.tag)) == "off") off.push_back(e.tag);
  return off;
}

void SwitchEngine(const std::string& folder, const std::string& tag, bool on) {
  // Switching an engine on writes "on" instead of removing the key.
  WriteIniSetting(folder, "engines", tag, on ? "on" : "off");
}
