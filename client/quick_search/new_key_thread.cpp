/*
 * Runs a search for recent built-in keywords on a detached thread. Start copies the database
 * location and settings into the thread. Run reads the newest valid keywords whose source lists
 * 系统内置 and runs the news and blog passes as the settings allow. Each pass fetches up to two result
 * pages, filters items by age, filter words and match rules, and Admit stores survivors after
 * duplicate and similarity tests under an ItemStep. Stored items are then indexed in full text.
 */
#include "client/quick_search/new_key_thread.h"

#include <memory>
#include <stdexcept>
#include <thread>

#include "client/app/app_context.h"
#include "client/list_rules/name_rules.h"
#include "client/quick_search/new_key_pages.h"
#include "collector/admission/admission.h"
#include "common/core/gbk.h"
#include "common/net/fetch.h"
#include "common/platform/clock.h"
#include "common/store/claims.h"
#include "common/store/connection.h"
#include "common/store/fulltext_schema.h"
#include "common/store/new_items_notice.h"
#include "common/text/markup.h"

namespace {

const char* kItemColumns = "id,keyid,keyword,title,dtime,nrzy,url,source,cjdate,nr,zt,newstype,userdefine,bt ";

struct Keyword {
  int id = 0;
  std::string text;
};

// One GET with the socket client; when it fails, the same address once more with XML-HTTP.
std::string Fetch(const std::string& url, const ClientSettings& s) {
  try {
    return SocketHttpGet(url, 8000, s.bprox, false);
  } catch (const std::exception&) {
    // If the fallback throws as well, the pass's catch skips that page.
    return XmlHttpGetText(url);
  }
}

class NewKeySearch {
 public:
  NewKeySearch(Connection& conn, const ClientSettings& s) : conn_(conn), s_(s) {}

  void NewsPass(const Keyword& k) {
    bool windowPassed = false;
    // At most two pages per keyword; the request asks for date order, so the first item too old
    // ends the pass.
    for (int p = 1; p <= 2 && !windowPassed; ++p) {
      try {
        std::string url = ServiceHost("36NS") + "/ns?rank=pdate&src=srp&q=" + NewKeySearchText(k.text, s_.wbuser) +
                          "&pn=" + std::to_string(p);
        std::vector<FoundItem> items = ParseNewsPage(Utf8OrRaw(Fetch(url, s_)), url);
        // An empty page ends the whole pass for this keyword.
        if (items.empty()) return;
        for (const FoundItem& f : items) {
          if (TrimText(f.title).empty()) continue;
          // An item whose date does not parse throws from ParseDate, and the catch drops the rest
          // of the page.
          if (f.url.rfind("http", 0) != 0 || f.date.empty()) continue;
          DateTime when = ParseDate(f.date);
          if (TooOld(when)) {
            windowPassed = true;
            break;
          }
          if (!PassesChecks(k, f)) continue;
          // A duplicate shares the address or the exact title.
          std::string dup = std::string("select ") + kItemColumns + " from newstab where url= " + Q(f.url) +
                            " or title=" + Q(f.title);
          // Similarity is checked against the newest 2000 news items of this keyword.
          std::string similar = std::string("select top 2000  ") + kItemColumns +
                                " from newstab where newstype='新闻' and keyword="_gbk + Q(k.text) +
                                " order by id desc";
          Admit(k, f, when, dup, similar, "新闻"_gbk, f.source);
        }
      } catch (const std::exception&) {
        // The rest of this page is skipped.
      }
    }
  }

  void BlogPass(const Keyword& k) {
    bool windowPassed = false;
    for (int p = 1; p <= 2 && !windowPassed; ++p) {
      try {
        std::string url = ServiceHost("SINABLOG") + "/?c=blog&col=&range=article&source=&from=&sort=time&by=&q=" +
                          NewKeySearchText(k.text, s_.wbuser) + "&dpc=1&page=" + std::to_string(p);
        std::vector<FoundItem> items = ParseBlogPage(Fetch(url, s_), url);
        if (items.empty()) return;
        for (const FoundItem& f : items) {
          if (TrimText(f.title).empty() || f.url.rfind("http", 0) != 0) continue;
          // Here the checks run before the date test, and an empty date is not skipped first, so
          // it reaches ParseDate.
          if (!PassesChecks(k, f)) continue;
          DateTime when = ParseDate(f.date);
          if (TooOld(when)) {
            windowPassed = true;
            break;
          }
          // Only a blog article address of exactly this length names one article.
          if (f.url.size() != 42) continue;
          // Blogs are deduplicated by address only and compared with the newest 2000 non-news
          // items of this keyword.
          std::string dup = std::string("select ") + kItemColumns + " from newstab where url= " + Q(f.url);
          std::string similar = std::string("select  top 2000 ") + kItemColumns +
                                " from newstab where newstype<>'新闻' and keyword="_gbk + Q(k.text) +
                                " order by id desc";
          Admit(k, f, when, dup, similar, "博客"_gbk, "新浪博客 "_gbk + f.source);
        }
      } catch (const std::exception&) {
      }
    }
  }

 private:
  static DateTime ParseDate(const std::string& text) {
    DateTime t;
    if (!ParseDateTime(text, t)) throw std::invalid_argument("unparsable date");
    return t;
  }

  // With days 3, anything before now minus 3 days is too old.
  bool TooOld(DateTime when) const { return Now().AddDays(-s_.days) > when; }

  // Filter words, match scope, exact words.
  bool PassesChecks(const Keyword& k, const FoundItem& f) const {
    if (IsFiltered(s_.filterList, f.title, f.url)) return false;
    // In title scope the title must carry the engine's "<em>" highlight; exact matching needs
    // every word in the title, or in title plus summary.
    bool titleScope = s_.wbpwd == "标题匹配"_gbk;
    if (titleScope && f.title.find("<em>") == std::string::npos) return false;
    if (s_.wbuser == "精准匹配"_gbk && !HasAllWordsPlain(k.text, titleScope ? f.title : f.title + f.summary))
      return false;
    return true;
  }

  void Admit(const Keyword& k, const FoundItem& f, DateTime when, const std::string& dupSql,
             const std::string& similarSql, const std::string& newstype, const std::string& source) {
    // The duplicate test and the store as one step: a collector on the same server may
    // find this item at the same moment.
    std::unique_ptr<ItemStep> step;
    try {
      // The step lives until Admit returns, covering both the tests and the insert.
      step = std::make_unique<ItemStep>(conn_, std::vector<std::string>{f.url, BareTitle(f.title)});
      if (!conn_.Open(dupSql).IsEmpty()) return;
      // Read as walked, the title alone; the walk often stops early.
      for (Recordset rs = conn_.OpenForward(similarSql, {"title"}); !rs.Eof(); rs.Next())
        if (TitleSimilarity(f.title, rs["title"].AsString()) * 100 >= s_.simnum) return;
    } catch (const std::exception&) {
      // A failed test stores nothing, as a duplicate would.
      return;
    }
    try {
      // The 1=2 query opens an empty recordset with the item columns, only to append one row.
      Recordset rs = conn_.Open(std::string("select ") + kItemColumns + " from newstab where 1=2");
      rs.Append();
      rs.Set("keyword", k.text);
      rs.Set("keyid", k.id);
      rs.Set("newstype", newstype);
      rs.Set("title", f.title);
      rs.Set("bt", BareTitle(f.title));
      rs.Set("dtime", when);
      rs.Set("nrzy", f.summary);
      rs.Set("url", f.url);
      rs.Set("source", source);
      rs.Set("cjdate", Now().DateOnly());
      rs.Post();
      // Announced only after a successful Post; a failed insert is dropped silently.
      AnnounceNewItem(conn_);
    } catch (const std::exception&) {
    }
  }

  Connection& conn_;
  const ClientSettings& s_;
};

}  // namespace

// Uses its own connection; n caps the keywords, newest id first.
void TNewKeyThread::Run(const StoreLocation& database, int n, const ClientSettings& settings) {
  try {
    Connection conn(database);
    std::vector<Keyword> keywords;
    for (Recordset rs = conn.Open("select  top " + std::to_string(n) +
                                  " id,keyword,clsid,isvalid,source from keystrings  where isvalid=true and "
                                  "instr(','+source+',','系统内置')>0 order by id desc"_gbk);
         !rs.Eof(); rs.Next())
      keywords.push_back({rs["id"].AsInt(), rs["keyword"].AsString()});
    NewKeySearch search(conn, settings);
    for (const Keyword& k : keywords) {
      if (settings.news) search.NewsPass(k);
      if (settings.blog) search.BlogPass(k);
    }
    // The items written wait as pending items of the full-text index: indexed now, in
    // batches, rather than left for the collector's next batch.
    IndexAllPendingItems(conn);
  } catch (...) {
    // A failed connection or query only ends the search.
  }
}

void TNewKeyThread::Start(int n) {
  try {
    // The init-captures copy the location and settings now, so later changes do not reach a
    // running search; a failed thread start is ignored.
    std::thread([where = DatabaseLocation(), n, settings = Settings()] { Run(where, n, settings); }).detach();
  } catch (...) {
  }
}
