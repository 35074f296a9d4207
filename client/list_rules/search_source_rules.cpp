/*
 * Supplies the search-source window: its list values, the checks on a typed entry, the grid SQL,
 * and the add and update statements. The caller is expected to check an entry with
 * SearchEntryProblem and normalise the template before adding or updating. Add and update both
 * refuse a name or template that another row holds.
 */
#include "client/list_rules/search_source_rules.h"

#include "common/core/gbk.h"
#include "common/text/byte_text.h"
#include "common/store/connection.h"

std::vector<std::string> KeywordEncodings() { return {"UTF-8", "GBK"}; }

std::vector<std::string> SearchItemKinds() { return {"新闻"_gbk, "博客"_gbk, "论坛"_gbk, "贴吧"_gbk, "微信"_gbk}; }

std::string SearchEntryProblem(const std::string& name, const std::string& searchurl) {
  if (name.empty()) return "请输入搜索源名称"_gbk;
  const std::string bare = NormaliseSearchUrl(searchurl);
  if (searchurl.empty() || bare == "http://" || bare == "https://") return "请输入搜索地址"_gbk;
  if (searchurl.find("{keyword}") == std::string::npos) return "搜索地址中须含有{keyword}，标明关键词所在的位置"_gbk;
  if (bare.find('.') == std::string::npos) return "网址输入错误!"_gbk;
  return {};
}

std::string NormaliseSearchUrl(std::string_view searchurl) {
  if (bytetext::StartsNoCase(searchurl, "http://") || bytetext::StartsNoCase(searchurl, "https://"))
    return std::string(searchurl);
  return "http://" + std::string(searchurl);
}

std::string SearchSourceGridSql() {
  return "select seltab.chk,searchsource.* from searchsource,seltab order by searchsource.id desc";
}

std::string AddSearchSource(Connection& conn, const SearchSourceEntry& e) {
  // A row matching either the name or the template refuses the add.
  if (!conn.Open("select id from searchsource where webname=" + Q(e.name) + " or searchurl=" + Q(e.searchurl)).IsEmpty())
    return "搜索源:"_gbk + e.name + " 或搜索地址:"_gbk + e.searchurl + "已经存在,不能重复添加!"_gbk;
  conn.Execute("insert into searchsource(webname,searchurl,kwcode,newstype,isvalid) values(" + Q(e.name) + "," +
               Q(e.searchurl) + "," + Q(e.kwcode) + "," + Q(e.newstype) + "," + (e.enabled ? "true" : "false") + ")");
  return {};
}

std::string UpdateSearchSource(Connection& conn, int id, const SearchSourceEntry& e) {
  // Only other rows count, so the source being edited may keep its own name and template.
  if (!conn.Open("select id from searchsource where id<>" + std::to_string(id) + " and ( webname=" + Q(e.name) +
                 " or searchurl=" + Q(e.searchurl) + ")")
           .IsEmpty())
    return "搜索源:"_gbk + e.name + " 或搜索地址:"_gbk + e.searchurl + "已经存在,不能重复!"_gbk;
  try {
    conn.Execute(std::string("update searchsource set isvalid=") + (e.enabled ? "true" : "false") +
                 ",webname=" + Q(e.name) + ",searchurl=" + Q(e.searchurl) + ",kwcode=" + Q(e.kwcode) +
                 ",newstype=" + Q(e.newstype) + " where id=" + std::to_string(id));
  } catch (const StoreError& err) {
    return "修改搜索源出错:"_gbk + err.what();
  }
  return {};
}
