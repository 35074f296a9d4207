#include "client/links/weblinks.h"

#include <exception>

#include "common/core/gbk.h"
#include "common/store/connection.h"

namespace {
std::string Taken(const std::string& name, const std::string& site, const std::string& tail) {
  return "网站:"_gbk + name + " 或网址:"_gbk + site + tail;
}
}  // namespace

std::vector<WebLink> LoadLinks(Connection& db) {
  std::vector<WebLink> links;
  for (Recordset rs = db.Open("select * from weblink order by id"); !rs.Eof(); rs.Next())
    links.push_back({rs["id"].AsInt64(), rs["webname"].AsString(), rs["website"].AsString()});
  return links;
}

std::optional<WebLink> LinkByName(Connection& db, const std::string& name) {
  Recordset rs = db.Open("select * from weblink where webname=" + Q(name));
  if (rs.Eof()) return std::nullopt;
  return WebLink{rs["id"].AsInt64(), rs["webname"].AsString(), rs["website"].AsString()};
}

std::string AddLink(Connection& db, const std::string& name, const std::string& site) {
  if (!db.Open("select * from weblink where webname=" + Q(name) + " or website=" + Q(site)).Eof())
    return Taken(name, site, "已经存在,不能重复添加!"_gbk);
  db.Execute("insert into weblink(webname,website) values(" + Q(name) + "," + Q(site) + ")");
  return {};
}

std::string EditLink(Connection& db, std::int64_t id, const std::string& name, const std::string& site) {
  const std::string ids = std::to_string(id);
  if (!db.Open("select * from weblink where id<>" + ids + " and ( webname=" + Q(name) + " or website=" + Q(site) +
               ")")
           .Eof())
    return Taken(name, site, "已经存在,不能重复!"_gbk);
  try {
    db.Execute("update weblink set webname=" + Q(name) + ",website=" + Q(site) + " where id=" + ids);
  } catch (const std::exception& e) {
    return "修改常用网站出错:"_gbk + e.what();
  }
  return {};
}

std::string DeleteLink(Connection& db, const std::string& name) {
  try {
    db.Execute("delete from weblink where webname=" + Q(name));
  } catch (const std::exception& e) {
    return "删除常用网址出错:"_gbk + e.what();
  }
  return {};
}

LinkOpening OpeningFor(const std::string& pageopenstyle) {
  if (pageopenstyle == "系统内部"_gbk) return LinkOpening::MainPane;
  if (pageopenstyle == "指定浏览器"_gbk) return LinkOpening::ChosenBrowser;
  return LinkOpening::DefaultBrowser;
}
