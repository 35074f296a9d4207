#include "collector/lines/web_line.h"

#include <exception>
#include <memory>

#include "collector/admission/admission.h"
#include "collector/crawl/crawl_addresses.h"
#include "collector/crawl/crawl_article.h"
#include "collector/crawl/crawl_fetch.h"
#include "collector/crawl/crawl_item_time.h"
#include "collector/crawl/crawl_links.h"
#include "collector/crawl/crawl_text.h"
#include "common/text/display_width.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/pacing.h"
#include "common/store/connection.h"
#include "common/text/markup.h"

namespace {

constexpr int kMaxPageRequests = 1200;  // the counter may reach 1200 before the last request

std::string TimeNow() { return FormatTime(Now()); }

// The keyword occurs in the text: any of its words, or every word in "精准匹配".
// The test is exact (case-sensitive); an empty word is never found.
bool KeywordOccurs(const std::string& keyword, const std::string& matchMode, const std::string& text) {
  const bool every = matchMode == "精准匹配"_gbk;
  bool any = false;
  for (const std::string& word : SplitDelimited(keyword, ' ')) {
    const bool found = !word.empty() && text.find(word) != std::string::npos;
    if (every && !found) return false;
    any = any || found;
  }
  return any;
}

// The per-keyword duplicate test of the source line.
std::string SourceDuplicateStatement(const std::string& multiKey, const std::string& keyword, const std::string& url,
                                     const std::string& marked) {
  if (multiKey != "只采集一次"_gbk)
    return "select id   from newstab where newstype<>'微博'"_gbk + " and  keyword=" + Q(keyword) + " and (url= " +
           Q(url) + " or title=" + Q(marked) + ")";
  return "select id   from newstab where   (url= " + Q(url) + " or title=" + Q(marked) + ")";
}

// The source line's similar-title scan: the newest 5,000 items but microblog posts
// (of the keyword unless items are stored once), a similarity above simnum drops.
const AdmissionVariant kSourceVariant{DuplicateRule::None, RecentTitlesRule::S3, RecentForm::ByPolicy,
                                      Comparator::GreaterOrEqual, 0, false};

}  // namespace

std::string DepthLabel(int depth) {
  switch (depth) {
    case 0: return "(极速采集)"_gbk;
    case 1: return "(快速采集)"_gbk;
    case 2: return "(深度采集)"_gbk;
    default: return "";
  }
}

std::vector<WebSource> EnabledSources(Connection& db) {
  std::vector<WebSource> rows;
  try {
    Recordset rs = db.Open("select * from websource where isvalid=true order by cjdt");
    for (; !rs.Eof(); rs.Next()) {
      WebSource s;
      s.id = rs["id"].AsInt();
      s.webname = rs["webname"].AsString();
      s.website = rs["website"].AsString();
      s.newstype = rs["newstype"].AsString();
      s.idepth = rs["idepth"].AsInt();
      s.groupname = rs["groupname"].AsString();
      rows.push_back(std::move(s));
    }
  } catch (const std::exception&) {
    rows.clear();
  }
  return rows;
}

SourceCrawl::SourceCrawl(Connection& db, const CollectorSettings& settings, Halted halted, Progress progress)
    : db_(db), settings_(settings), halted_(std::move(halted)), progress_(std::move(progress)) {}

void SourceCrawl::Log(const std::string& line) const {
  if (progress_) progress_(line);
}

void SourceCrawl::Begin(const WebSource& source) {
  source_ = source;
  pageCounter_ = 0;
  visited_.Clear();
  domainKey_ = crawl::Lower(DomainKey(source.website));
  const std::string label = DepthLabel(source.idepth);
  if (!label.empty()) label_ = label;
}

void SourceCrawl::CrawlStart() {
  try {
    CrawlPage(source_.website, false, 0);
  } catch (const std::exception&) {
    // the source's crawl ends; the pass goes on
  }
}

void SourceCrawl::Crawl(const WebSource& source) {
  Begin(source);
  CrawlStart();
}

void SourceCrawl::CrawlPage(const std::string& url, bool isFrame, int level, bool examined) {
  const int depth = source_.idepth;
  if (depth > 0 && level > depth - 1) return;
  if ((!examined && visited_.Contains(url)) || pageCounter_ > kMaxPageRequests || url.empty() || !IsPageLink(url) ||
      crawl::Lower(url).find(domainKey_) == std::string::npos)
    return;
  const std::string p = Prefix();
  Log(p + ":开始获取页面"_gbk + url + " " + TimeNow());

  const std::optional<SourcePage> page = FetchSourcePage(url);
  if (!page) return;  // dropped: neither counted nor visited
  if (page->body.empty()) Log(p + ":" + url + "获取页面失败"_gbk + " " + TimeNow());
  visited_.Add(page->finalUrl);
  ++pageCounter_;
  if (page->body.empty()) return;
  ++level;

  if (!isFrame && level == 1) {
    for (const std::string& frame : FrameLinks(BaseDirectory(page->linkBase), page->body)) {
      Log(p + ":开始处理页面内部框架"_gbk + frame + ";" + " " + TimeNow());
      CrawlPage(frame, true, 0);
      Log(p + ":页面内部框架"_gbk + frame + "处理完毕;"_gbk + " " + TimeNow());
    }
  }

  Log(p + ":开始获取网址："_gbk + page->finalUrl + "中的所有链接;"_gbk + " " + TimeNow());
  const PageLinks found = ExtractLinks(page->body, page->linkBase);
  Log(p + ":结束获取网址："_gbk + page->finalUrl + "中的所有链接;链接数:"_gbk + std::to_string(found.links.size()) + " " +
      TimeNow());

  for (std::size_t i = 0; i < found.links.size(); ++i) {
    Pause(1);
    if (halted_ && halted_()) break;
    Log(p + ":开始处理链接："_gbk + found.titles[i] + "#" + found.links[i] + " " + TimeNow());
    try {
      HandleLink(found.links[i], found.titles[i], level);
    } catch (const std::exception&) {
      // this link only
    }
  }
}

void SourceCrawl::HandleLink(const std::string& link, const std::string& title, int level) {
  const int depth = source_.idepth;
  if (depth == 0) {
    if (title.size() >= 4) AdmitSourceItem(title, link, "", FormatDate(Now()));
    return;
  }
  if (visited_.Contains(link) || !IsPageLink(link)) return;
  visited_.Add(link);
  const bool listPage = level <= depth - 1 && crawl::Lower(link).find(domainKey_) != std::string::npos;
  if (DisplayWidth(title) >= 5) {
    const std::optional<SourcePage> page = FetchSourcePage(link);
    if (!page) return;
    const Article article = FindArticle(title, page->body, {}, page->stated);
    if (article.isArticle)
      AdmitSourceItem(title, link, article.content, article.date);
    else if (listPage)
      CrawlPage(link, false, level, true);
  } else if (listPage) {
    CrawlPage(link, false, level, true);
  }
}

void SourceCrawl::AdmitSourceItem(const std::string& title, const std::string& link, const std::string& content,
                                  const std::string& date) {
  if (IsFiltered(settings_.filterList, title, link)) return;
  const std::string body = RemoveAnchors(content);
  if (Trim(title).empty() || Trim(link).empty()) return;
  const std::optional<DateTime> when = CrawledItemTime(settings_, date);
  if (!when) return;

  std::vector<KeywordRow> keywords;
  try {
    Recordset rs = db_.Open(
        "select id,keyword,clsid,isvalid,source from keystrings where isvalid=true and instr(','+source+','," +
        Q(source_.groupname) + ")>0 order by id desc");
    for (; !rs.Eof(); rs.Next()) keywords.push_back({rs["id"].AsInt(), rs["keyword"].AsString()});
  } catch (const std::exception&) {
    return;
  }
  WriteHeartbeat(db_);

  const bool titleOnly = settings_.matchScope == "标题匹配"_gbk;
  for (const KeywordRow& keyword : keywords) {
    try {
      if (!KeywordOccurs(keyword.keyword, settings_.matchMode, titleOnly ? title : title + body)) continue;
      const std::string marked = MarkWords(title, keyword.keyword);
      if (AnyRow(db_, SourceDuplicateStatement(settings_.multiKey, keyword.keyword, link, marked))) continue;
      if (HasSimilarTitle(db_, settings_, kSourceVariant, keyword.keyword, marked)) continue;
      Recordset rs = db_.Open(EmptyItemSet());
      rs.Append();
      rs.Set("keyword", keyword.keyword);
      rs.Set("keyid", keyword.id);
      rs.Set("newstype", source_.newstype);
      rs.Set("title", marked);
      rs.Set("bt", BareTitle(marked));
      rs.Set("dtime", *when);
      rs.Set("userdefine", true);
      rs.Set("url", link);
      rs.Set("source", source_.webname);
      rs.Set("cjdate", Now().DateOnly());
      rs.Post();
    } catch (const std::exception&) {
      // a failed test or post drops the item for this keyword only
    }
  }
}

TWebThread::TWebThread() : LineThread("webthread", Pane::Web) {}

void TWebThread::Execute() {
  const auto halted = [this] { return Halted(); };
  const auto progress = [this](const std::string& line) { Progress(line); };
  try {
    std::unique_ptr<Connection> db = OpenConnection();
    WriteHeartbeat(*db);
    if (db->Open("select id from keystrings where isvalid=true").Eof()) {
      Progress("没有可用的关键词  "_gbk + TimeNow());
      db.reset();
      Wait(5000);
    } else {
      SourceCrawl crawl(*db, Settings(), halted, progress);
      for (int pass = 0; pass < PassCount() && !StopRequested(); ++pass) {
        const std::vector<WebSource> sources = EnabledSources(*db);
        if (sources.empty()) Wait(5000);
        for (const WebSource& source : sources) {
          if (Halted()) break;
          crawl.Begin(source);
          const std::string what = source.webname + crawl.Label() + ":" + DomainKey(source.website) + "  ";
          Progress("开始采集 "_gbk + what + TimeNow());
          WriteHeartbeat(*db);
          crawl.CrawlStart();
          Progress("结束采集 "_gbk + what + TimeNow());
          try {
            db->Execute("update websource set cjdt=#" + FormatDateTimeFull(Now()) + "# where id=" +
                        std::to_string(source.id));
          } catch (const std::exception&) {
          }
        }
        Wait(1000);
      }
    }
  } catch (const std::exception& e) {
    ReportDiagnostic("WebThread线程打开数据库出错："_gbk + e.what() + "  ");
  }
  Progress("完成一轮所有网站采集   "_gbk + TimeNow());
  Progress(std::string(55, '-'));
  Progress(std::string(55, '-'));
  RestartSelf();
}

void RegisterWebLine() {
  RegisterLine("webthread", [] { return std::make_unique<TWebThread>(); });
}
