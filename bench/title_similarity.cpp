// The duplicate test of admission compares a new title with every stored title of
// the retention window. This measures one new title against 5,000 stored titles of
// 20 to 40 bytes (10 to 20 Chinese characters, some with punctuation and markup),
// and prints the median time of one full pass.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/core/gbk.h"
#include "common/text/markup.h"

namespace {

std::vector<std::string> Characters() {
  const std::string pool =
      "国务院召开常务会议部署经济发展新闻发布会上海北京广州深圳市场监管总局公告教育医疗改革"
      "科技创新企业投资银行股票债券价格上涨下跌人民政府工作报告两会代表委员建议环境保护"_gbk;
  std::vector<std::string> chars;
  for (size_t i = 0; i + 1 < pool.size(); i += 2) chars.push_back(pool.substr(i, 2));
  return chars;
}

std::string RandomTitle(std::mt19937& random, const std::vector<std::string>& chars) {
  std::uniform_int_distribution<int> length(10, 20), pick(0, static_cast<int>(chars.size()) - 1), extra(0, 9);
  std::string title;
  int n = length(random);
  for (int i = 0; i < n; ++i) title += chars[pick(random)];
  switch (extra(random)) {  // now and then the decorations the removal lists take away
    case 0: title.insert(0, "<em>"); title.insert(8, "</em>"); break;
    case 1: title.insert(title.size() / 2, "："_gbk); break;
    case 2: title += "？"_gbk; break;
    default: break;
  }
  return title;
}

}  // namespace

int main() {
  std::mt19937 random(20240105);
  const auto chars = Characters();
  std::vector<std::string> stored;
  for (int i = 0; i < 5000; ++i) stored.push_back(RandomTitle(random, chars));
  const std::string fresh = "国务院召开常务会议部署经济发展"_gbk;

  double sink = 0;
  std::vector<double> runs;
  for (int run = 0; run < 201; ++run) {
    auto start = std::chrono::steady_clock::now();
    for (const auto& title : stored) sink += TitleSimilarity(fresh, title);
    auto end = std::chrono::steady_clock::now();
    runs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(runs.begin(), runs.end());
  int compared = 0;
  for (const auto& title : stored) compared += TitleSimilarity(fresh, title) != 0.5;
  std::printf("TitleSimilarity, 1 title vs 5000 stored titles (20-40 bytes)\n");
  std::printf("  median %.3f ms, min %.3f ms, max %.3f ms over %zu runs\n", runs[runs.size() / 2], runs.front(),
              runs.back(), runs.size());
  std::printf("  %d of 5000 within 8 bytes (edit distance computed); checksum %.3f\n", compared, sink);
  return 0;
}
