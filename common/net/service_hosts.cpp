#include <utility>
#include <vector>

#include "common/net/fetch.h"
#include "common/platform/program_folder.h"
#include "common/text/byte_text.h"
#include "common/util/ini.h"

namespace {

// Built-in base addresses of the outside services, by engine tag.
const std::vector<std::pair<std::string, std::string>>& Defaults() {
  static const std::vector<std::pair<std::string, std::string>> defaults = {
      {"36NS", "https://news.so.com"},          // 360 news search
      {"BDNS", "https://www.baidu.com"},        // Baidu news search
      {"PGNS", "https://www.chinaso.com"},      // ChinaSo news search
      {"SOBA", "https://www.soubao.net"},       // Soubao newspaper search
      {"SINABLOG", "https://search.sina.com.cn"},  // Sina blog search
      {"SOGOUBLOG", "https://www.sogou.com"},   // Sogou web search
      {"TYBBS", "https://search.tianya.cn"},    // Tianya forum search
      {"BDTB", "https://tieba.baidu.com"},      // Baidu Tieba search
      {"ZOSO", "https://bbs.zhongsou.com"},     // Zhongsou forum search
      {"BINNS", "https://cn.bing.com"},         // Bing news search
      {"BDWB", "https://www.baidu.com"},        // Baidu microblog search
      {"PGWB", "https://weibo.chinaso.com"},    // ChinaSo microblog search
      {"ZOSOWB", "https://t.zhongsou.com"},     // Zhongsou microblog search
      {"TICKER", "https://finance.sina.com.cn"},        // stock quote page
      {"STOCKTICKER", "https://stock.finance.sina.com.cn"},
      {"HQ", "https://hq.sinajs.cn"},
  };
  return defaults;
}

std::string WithoutTrailingSlash(std::string address) {
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

}  // namespace

const std::vector<std::string>& ServiceEngineTags() {
  static const std::vector<std::string> tags = [] {
    std::vector<std::string> list;
    for (const auto& [tag, host] : Defaults()) list.push_back(tag);
    return list;
  }();
  return tags;
}

std::string ServiceHost(std::string_view engineTag) {
  const std::string configured(
      bytetext::TrimBlanks(ReadIniSetting(ProgramFolder(), "hosts", std::string(engineTag))));
  if (!configured.empty()) return WithoutTrailingSlash(configured);
  for (const auto& [tag, host] : Defaults())
    if (tag.size() == engineTag.size() && bytetext::MatchesNoCaseAt(engineTag, tag, 0)) return host;
  return {};
}
