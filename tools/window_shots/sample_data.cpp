/*
 * Clears the desk's item, keyword, category, subscription and source tables and fills them with a
 * fixed sample whose times all derive from `now`. It makes three categories holding eight
 * keywords, 850 keyword items, two newest items with text GBK cannot hold, one subscribed page
 * with 20 items, and one information source. It then writes collect-state rows for that source,
 * two hosts and three engines. Chinese text is turned into GBK before Q quotes it, and each parent
 * row's id is read with LastInsertId before its children are inserted.
 */
#include "tools/window_shots/sample_data.h"

#include <string>
#include <vector>

#include "common/core/gbk.h"
#include "common/store/connection.h"
#include "common/util/collect_state.h"

namespace {
std::string N(long long v) { return std::to_string(v); }
}  // namespace

void FillSampleData(Connection& db, DateTime now) {
  for (const char* table : {"newstab", "keystrings", "clstab", "blogstab", "OrderPage", "OrderTop", "websource"})
    db.Execute(std::string("delete from ") + table);

  struct Category {
    const char* name;
    std::vector<const char*> keywords;
  };
  const Category categories[] = {{"国内要闻", {"新能源汽车", "高铁", "乡村振兴"}},
                                 {"科技动态", {"人工智能", "芯片", "5G网络"}},
                                 {"财经观察", {"人民币汇率", "房地产"}}};
  std::vector<std::string> keywords;
  // Gives each category its place in the list, so the three categories get iord 1, 2 and 3.
  int order = 1;
  for (const Category& c : categories) {
    db.Execute("insert into clstab(cls,iord) values(" + Q(Utf8ToGbk(c.name)) + "," + N(order++) + ")");
    // This must be read before any other insert, or the keywords would point at the wrong row.
    const long long clsid = db.LastInsertId();
    for (const char* k : c.keywords) {
      db.Execute("insert into keystrings(keyword,clsid,isvalid,source) values(" + Q(Utf8ToGbk(k)) + "," + N(clsid) +
                 ",true,'" + "系统内置"_gbk + "')");
      keywords.push_back(Utf8ToGbk(k));
    }
  }

  const char* kinds[] = {"新闻", "新闻", "新闻", "博客", "论坛", "微博", "贴吧"};
  const char* sites[] = {"新华网", "人民网", "中国新闻网", "央视网", "光明网"};
  // Keywords cycle in insert order; for example, i=9 gives 9 % 8 = 1, so the item goes to "高铁".
  // Item i is 0.28·i hours old, so item 849 is about 237.7 hours, almost ten days, back. The first
  // 40 items get zt 0 and the rest 1. Kinds cycle through seven entries, three of them "新闻".
  for (int i = 0; i < 850; ++i) {
    const std::string& keyword = keywords[static_cast<std::size_t>(i) % keywords.size()];
    const std::string kind = Utf8ToGbk(kinds[i % 7]);
    const std::string title = keyword + "相关报道：各地持续推进重点项目建设，第"_gbk + N(i + 1) + "条"_gbk;
    const std::string summary = "这是一条示例摘要，讲述"_gbk + keyword + "方面的最新进展和各方看法。"_gbk;
    db.Execute("insert into newstab(keyword,title,bt,dtime,url,source,zt,newstype,userdefine,nrzy) values(" +
               Q(keyword) + "," + Q(title) + "," + Q(title) + "," + JetDate(now.AddHours(-0.28 * i)) + "," +
               Q("http://127.0.0.1:9/item/" + N(i)) + "," + Q(Utf8ToGbk(sites[i % 5])) + "," + (i < 40 ? "0" : "1") +
               "," + Q(kind) + ",false," + Q(summary) + ")");
  }

  // The newest items hold characters GBK lacks: letters with marks, „ “, an emoji and a
  // name of CJK extension B.
  const char* beyondGbk[] = {"德国新闻：Vorsichtsmaßnahmen „Straße“ Grüße aus München 😀 €5", "罕见姓名𠀀𠀁先生获奖 «Köln» ‚ja‘"};
  // These are 0.02 and 0.01 hours ahead of `now`, so they are newer than every item above. Their
  // titles also serve as their summaries.
  for (int i = 0; i < 2; ++i) {
    const std::string title = Utf8ToGbk(beyondGbk[i]);
    db.Execute("insert into newstab(keyword,title,bt,dtime,url,source,zt,newstype,userdefine,nrzy) values(" +
               Q(keywords[0]) + "," + Q(title) + "," + Q(title) + "," + JetDate(now.AddHours(0.01 * (2 - i))) + "," +
               Q("http://127.0.0.1:9/eu/" + N(i)) + "," + Q(Utf8ToGbk("Süddeutsche")) + ",0," + Q("新闻"_gbk) +
               ",false," + Q(title) + ")");
  }

  db.Execute("insert into OrderTop(TopName,iord) values(" + Q("行业动态"_gbk) + ",1)");
  const long long top = db.LastInsertId();
  db.Execute("insert into OrderPage(webname,website,topid,isvalid,cjfs) values(" + Q("示例订阅页"_gbk) +
             ",'http://127.0.0.1:9/list'," + N(top) + ",true," + Q("快速采集"_gbk) + ")");
  // The subscription's 20 items are three hours apart, and only the five newest get zt 0.
  const long long page = db.LastInsertId();
  for (int i = 0; i < 20; ++i) {
    db.Execute("insert into blogstab(keyid,title,dtime,url,source,zt,nrzy) values(" + N(page) + "," +
               Q("订阅文章：行业周报第"_gbk + N(i + 1) + "期"_gbk) + "," + JetDate(now.AddHours(-3.0 * i)) + "," +
               Q("http://127.0.0.1:9/post/" + N(i)) + "," + Q("示例订阅页"_gbk) + "," + (i < 5 ? "0" : "1") + ",'')");
  }

  db.Execute("insert into websource(webname,website,newstype,idepth,isvalid,groupname) values(" + Q("示例网站"_gbk) +
             ",'http://127.0.0.1:9/'," + Q("新闻"_gbk) + ",1,true," + Q("默认"_gbk) + ")");
  // How collecting went: a source whose first reading left entries out for their age,
  // and two hosts the collector cannot reach (the status bar says so).
  db.Execute("delete from collectstate");
  WriteCollectState(db, {"source", std::to_string(db.LastInsertId()), "tooold",
                         "信息源示例网站首次采集：RSS订阅源中12条早于30天前，超出保存天数，未采集"_gbk, now, {}, {}});
  WriteCollectState(db, {"host", "news.example.com", "backoff",
                         "网站news.example.com连续3次无法访问，暂停访问60秒"_gbk, {}, now, {}});
  WriteCollectState(db, {"host", "rss.example.org", "failing", "网站rss.example.org无法访问（连续2次）"_gbk, {}, now, {}});

  // How some built-in engines read lately, for the window "采集源状态".
  CollectState ok{"engine", "36NS", "ok", "正常"_gbk, now.AddMinutes(-12), {}};
  // The first timestamp is forty days back, while the last fallback named in the message is thirty
  // minutes back.
  CollectState fallback{"engine", "BINNS", "fallback",
                        "页面格式已变化，改用通用读取；最近一次改用通用读取："_gbk + FormatDateTime(now.AddMinutes(-30)),
                        now.AddDays(-40), {}};
  CollectState failed{"engine", "SOGOUBLOG", "failed",
                      "连续多次没有读到结果；最近一次失败："_gbk + FormatDateTime(now.AddHours(-1)) + " " +
                          "页面上读不到结果"_gbk,
                      now.AddDays(-3), now.AddHours(-1)};
  // Writes one engine state each for ok, fallback and failed.
  for (const CollectState& state : {ok, fallback, failed}) WriteCollectState(db, state);
}
