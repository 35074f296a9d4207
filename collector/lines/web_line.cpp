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
#include "collector/app/server_log.h"
#include "collector/feeds/entry_admission.h"
#include "collector/feeds/feed_reader.h"
#include "collector/lines/answer_basis.h"
#include "collector/lines/collect_interval.h"
#include "collector/lines/source_validators.h"
#include "common/text/display_width.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/pacing.h"
#include "common/store/claims.h"
#include "common/store/connection.h"
#include "common/text/markup.h"
#include "common/util/collect_state.h"

namespace {

constexpr int kMaxPageRequests = 1200;  // the counter may reach 1200 before the last request

std::string TimeNow() { return FormatTime(Now()); }

bool NoKeywordCollectsFrom(Connection& db, const std::string& group) {
  try {
    return GroupKeywords(db, group).empty();
  } catch (const std::exception&) {
    return false;
  }
}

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
      s.isfeed = rs.HasField("isfeed") && rs["isfeed"].AsBool();
      s.cjdt = rs["cjdt"].AsDateTime();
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
    const std::string& start = source_.website;
    if (start.empty() || !IsPageLink(start)) {
      CrawlPage(start, false, 0);  // refused before any request, as every page is
      return;
    }
    const std::string basis = SourceBasis();
    const Validators sent = ValidatorsToSend(db_, "websource", source_.id, basis);
    const StartAnswer first = FetchStartAnswer(start, sent);
    if (first.reached) KeepValidators(db_, "websource", source_.id, sent, first.validators, first.notModified, basis);
    if (first.notModified) {
      Log(Prefix() + ":没有更新（HTTP 304），不必读取"_gbk + " " + TimeNow());
      return;
    }
    if (first.reached) NoteFeed(first.feed);
    if (first.feed) {
      ReadSourceFeed(first);
      return;
    }
    const std::string text = first.PageText();
    CrawlPage(start, false, 0, false, &text);
  } catch (const std::exception&) {
    // the source's crawl ends; the pass goes on
  }
}

std::string SourceCrawl::SourceBasis() const {
  try {
    return AnswerBasis(settings_, {source_.webname, source_.website, source_.newstype, source_.groupname,
                                   std::to_string(source_.idepth), EnabledKeywordsText(db_)});
  } catch (const std::exception&) {
    return {};  // unknown: the request goes without validators
  }
}

void SourceCrawl::NoteFeed(bool feed) {
  if (feed == source_.isfeed) return;
  source_.isfeed = feed;
  try {
    db_.Execute(std::string("update websource set isfeed=") + (feed ? "true" : "false") +
                " where id=" + std::to_string(source_.id));
  } catch (const std::exception&) {
  }
}

void SourceCrawl::ReadSourceFeed(const StartAnswer& answer) {
  const std::string p = Prefix();
  Log(p + ":读取RSS订阅源"_gbk + answer.finalUrl + " " + TimeNow());
  visited_.Add(answer.finalUrl);
  ++pageCounter_;
  const std::optional<std::vector<FeedEntry>> entries = ReadFeed(answer.body, answer.contentType, answer.finalUrl);
  if (!entries) {
    ServerLog("信息源"_gbk + source_.webname + "的RSS订阅源无法读取："_gbk + source_.website + "  ");
    Log(p + ":RSS订阅源无法读取"_gbk + " " + TimeNow());
    return;
  }
  WriteHeartbeat(db_);
  const EntryAdmission admitted =
      AdmitSourceEntries(db_, settings_, {source_.webname, source_.newstype, source_.groupname}, *entries);
  Log(p + ":RSS订阅源条目数:"_gbk + std::to_string(entries->size()) + ",新增:"_gbk +
      std::to_string(admitted.stored) + " " + TimeNow());
  if (admitted.tooOld > 0) {
    const std::string tooOld = std::to_string(admitted.tooOld) + "条早于"_gbk + std::to_string(settings_.days) +
                               "天前，超出保存天数，未采集"_gbk;
    Log(p + ":" + tooOld + " " + TimeNow());
    // The first reading of a new source: the sources window says it too.
    if (source_.cjdt.days == 0) {
      try {
        WriteCollectState(db_, {"source", std::to_string(source_.id), "tooold",
                                "信息源"_gbk + source_.webname + "首次采集：RSS订阅源中"_gbk + tooOld, Now(), {}, {}});
      } catch (const std::exception&) {
      }
    }
  }

}

void SourceCrawl::Crawl(const WebSource& source) {
  Begin(source);
  CrawlStart();
}

void SourceCrawl::CrawlPage(const std::string& url, bool isFrame, int level, bool examined,
                            const std::string* firstAnswer) {
  const int depth = source_.idepth;
  if (depth > 0 && level > depth - 1) return;
  if ((!examined && visited_.Contains(url)) || pageCounter_ > kMaxPageRequests || url.empty() || !IsPageLink(url) ||
      crawl::Lower(url).find(domainKey_) == std::string::npos)
    return;
  const std::string p = Prefix();
  Log(p + ":开始获取页面"_gbk + url + " " + TimeNow());

  const std::optional<SourcePage> page = firstAnswer ? FetchSourcePageFrom(url, *firstAnswer) : FetchSourcePage(url);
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
    keywords = GroupKeywords(db_, source_.groupname);
  } catch (const std::exception&) {
    return;
  }
  WriteHeartbeat(db_);
  AdmitForKeywords(db_, settings_, {source_.webname, source_.newstype, source_.groupname}, keywords,
                   {title, link, body, "", *when});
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
        double firstDue = -1;  // seconds until the first source inside its interval is due
        bool crawled = false;
        for (const WebSource& source : sources) {
          if (Halted()) break;
          const double due = SecondsUntilDue(source.cjdt, Settings().intervalMinutes, source.website);
          if (due > 0) {
            if (firstDue < 0 || due < firstDue) firstDue = due;
            continue;
          }
          const WorkClaim claim(*db, Rotation::Sources, source.id, source.cjdt);
          if (!claim) {
            Progress(source.webname + "正由另一采集程序采集  "_gbk + TimeNow());
            continue;
          }
          crawled = true;
          crawl.Begin(source);
          const std::string what = source.webname + crawl.Label() + ":" + DomainKey(source.website) + "  ";
          Progress("开始采集 "_gbk + what + TimeNow());
          if (NoKeywordCollectsFrom(*db, source.groupname))
            Progress(source.webname + ":没有关键词的采集来源包含分组“"_gbk + source.groupname +
                     "”，找到的文章不会保存  "_gbk + TimeNow());
          WriteHeartbeat(*db);
          crawl.CrawlStart();
          Progress("结束采集 "_gbk + what + TimeNow());
          try {
            db->Execute("update websource set cjdt=#" + FormatDateTimeFull(Now()) + "# where id=" +
                        std::to_string(source.id));
          } catch (const std::exception&) {
          }
        }
        if (!crawled && firstDue > 0) {
          WaitForDue("所有信息源"_gbk, firstDue, *db);
        } else {
          Wait(1000);
        }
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
