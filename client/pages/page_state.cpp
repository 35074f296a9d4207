#include "client/pages/page_state.h"

#include "common/core/gbk.h"

PageState::PageState() : forumContent("新闻网页"_gbk) {}

namespace {
void AddKind(std::string& list, bool on, const std::string& kind) {
  if (!on) return;
  list += ",'" + kind + "'";
}

std::string TypeList(const PageSettings& s, bool withWeibo) {
  std::string list = "'" + "新闻"_gbk + "'";
  AddKind(list, s.bbs, "论坛"_gbk);
  AddKind(list, s.tieba, "贴吧"_gbk);
  AddKind(list, withWeibo && s.weibo, "微博"_gbk);
  AddKind(list, s.blog, "博客"_gbk);
  AddKind(list, s.weixin, "微信"_gbk);
  return list;
}
}  // namespace

std::string EnabledTypes(const PageSettings& s) { return TypeList(s, false); }

std::string EnabledTypesWithWeibo(const PageSettings& s) { return TypeList(s, true); }
