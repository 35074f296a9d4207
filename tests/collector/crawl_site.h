#pragma once
// The crawler tests' fixture site (tests/fixtures/crawl/site) on a fake server, and
// a second server for the "other site" its pages link to ({OTHER} in the files).
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "tests/support/fake_server.h"

class CrawlSite {
 public:
  CrawlSite() {
    const std::filesystem::path root = std::filesystem::path(NEWSDESK_FIXTURES) / "crawl" / "site";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      const std::string rel = std::filesystem::relative(entry.path(), root).generic_string();
      const std::string text = Read(entry.path());
      site.Route("/" + rel, FakeServer::Page(text));
      if (rel.starts_with("other/")) other.Route("/" + rel.substr(6), FakeServer::Page(text));
    }
  }

  // The site's address of a path ("/index.html").
  std::string Url(const std::string& path) const { return site.Url(path); }
  // How often the site (or the other site) was asked for a path.
  std::size_t Hits(const std::string& path) const { return site.RequestsFor(path).size(); }
  std::size_t OtherHits(const std::string& path) const { return other.RequestsFor(path).size(); }

  // The "url" column of a query as the tests name the addresses: a path of the site,
  // "other:" + a path of the other site, any other address as it is.
  template <typename Paths = std::multiset<std::string>>
  Paths StoredPaths(Connection& db, const std::string& sql) const {
    Paths out;
    Recordset rs = db.Open(sql);
    for (; !rs.Eof(); rs.Next()) {
      std::string url = rs["url"].AsString();
      if (url.starts_with(site.BaseUrl())) url = url.substr(site.BaseUrl().size());
      else if (url.starts_with(other.BaseUrl())) url = "other:" + url.substr(other.BaseUrl().size());
      out.insert(url);
    }
    return out;
  }

  // Subscribes the site's /sub.html as enabled page "订阅页" (极速采集) in a new column.
  void AddSubscribedPage(Connection& db) const {
    db.Execute("insert into ordertop(topname) values('col')");
    const int top = db.Open("select max(id) as m from ordertop")["m"].AsInt();
    db.Execute("insert into orderpage(webname,website,topid,isvalid,cjfs) values(" + Q("订阅页"_gbk) + "," +
               Q(Url("/sub.html")) + "," + std::to_string(top) + ",true," + Q("极速采集"_gbk) + ")");
  }

  FakeServer other;  // started first: the site's pages name its address
  FakeServer site;

 private:
  std::string Read(const std::filesystem::path& file) const {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    for (std::size_t p; (p = text.find("{OTHER}")) != std::string::npos;) text.replace(p, 7, other.BaseUrl());
    return text;
  }
};
