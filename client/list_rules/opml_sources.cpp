/*
 * Moves information sources between websource and OPML documents. Export reads every source in id
 * order and hands the list to WriteOpml. Import reads the file with ReadOpml and turns each
 * outline entry into a websource row. It creates the entry's webgroup row when that group is
 * missing. All of this runs inside one WriteTransaction, which is committed only after the last
 * entry.
 */
#include "client/list_rules/opml_sources.h"

#include <algorithm>

#include <set>
#include <vector>

#include "client/list_rules/address_rules.h"
#include "client/list_rules/name_rules.h"
#include "collector/feeds/opml.h"
#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/store/store_error.h"
#include "common/store/write_transaction.h"

namespace {

// The group a folder becomes: a group name may not hold commas (keywords list their
// groups with commas) nor be the name of the built-in services.
std::string GroupOfFolder(const std::string& folder) {
  // Commas of both widths are removed before CleanName runs. Example: the folder "新闻,国内" becomes
  // the group "新闻国内", and an empty folder becomes "默认".
  std::string group = CleanName(ReplaceChars(ReplaceChars(folder, ",", ""), "，"_gbk, ""));
  if (group.empty() || group == BuiltinSourceName()) group = "默认"_gbk;
  return group;
}


}  // namespace

std::string SourcesAsOpml(Connection& conn) {
  std::vector<OpmlSource> sources;
  Recordset rs = conn.Open("select webname,website,groupname,isfeed from websource order by id");
  for (; !rs.Eof(); rs.Next()) {
    OpmlSource s;
    s.folder = rs["groupname"].AsString();
    s.name = rs["webname"].AsString();
    (rs["isfeed"].AsBool() ? s.xmlUrl : s.htmlUrl) = rs["website"].AsString();
    sources.push_back(std::move(s));
  }
  return WriteOpml("信息源"_gbk, sources);
}

OpmlImport ImportOpmlSources(Connection& conn, std::string_view file) {
  OpmlImport result;
  const auto sources = ReadOpml(file);
  // An unreadable file returns before any transaction is opened.
  if (!sources) return result;
  result.readable = true;
  WriteTransaction transaction(conn);
  for (const OpmlSource& s : *sources) {
    // When an entry has both addresses, the feed address wins and the source is stored with isfeed
    // true.
    const bool feed = !s.xmlUrl.empty();
    const std::string typed = TidyEntry(feed ? s.xmlUrl : s.htmlUrl);
    if (typed.empty()) continue;
    const std::string address = NormaliseAddress(typed);
    if (!conn.Open("select id from websource where website=" + Q(address)).Eof()) {
      ++result.skipped;
      continue;
    }
    const std::string group = GroupOfFolder(s.folder);
    if (conn.Open("select id from webgroup where groupname=" + Q(group)).Eof()) {
      conn.Execute("insert into webgroup(groupname) values(" + Q(group) + ")");
      ++result.groupsAdded;
    }
    // An entry whose title is blank is named by its address.
    const std::string name = TrimText(s.name).empty() ? address : TrimText(s.name);
    conn.Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid,isfeed) values(" + Q(name) +
                 "," + Q(address) + "," + Q("新闻"_gbk) + ",1," + Q(group) + ",true," + (feed ? "true" : "false") +
                 ")");
    ++result.added;
    if (std::find(result.groups.begin(), result.groups.end(), group) == result.groups.end())
      result.groups.push_back(group);
  }
  transaction.Commit();
  return result;
}
