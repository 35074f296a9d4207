/*
 * Runs the news and blog collection line. Execute walks the due keywords pass after pass. For each
 * keyword it claims, CollectKeyword runs the enabled engines one after another, each inside its
 * interval guard and error trap. Each engine fetches result pages, cuts them into items with its
 * own text markers and turns each item into a Candidate. An EnginePage watcher reads the same
 * page, so results the markers could not cut reach OfferFound. Candidates pass through Offer,
 * which is Screen (filter, progress line, match) followed by Store (time, admission, progress
 * line). The fresh_ flag is shared between engines: an engine that meets a result older than the
 * settings allow clears it, and EngineBaidu skips its keyword while it is clear.
 */
#include "collector/lines/news_line.h"

#include <exception>
#include <memory>

#include "collector/admission/keyword_walk.h"
#include "collector/lines/collect_interval.h"
#include "collector/lines/engine_fetch.h"
#include "collector/lines/engine_page.h"
#include "collector/lines/engine_stamps.h"
#include "collector/lines/page_walk.h"
#include "common/text/page_text.h"
#include "common/core/gbk.h"
#include "common/net/fetch.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/text/dates.h"
#include "common/text/markup.h"

// One result cut from a page. Store parses timeText into time only when timeKnown is still false,
// so an engine that has already parsed the time sets timeKnown.
struct TDownLoadThread::Candidate {
  std::string title, url, source, timeText, summary;
  DateTime time;
  bool timeKnown = false;
};

// What sets the engines of this line apart once a candidate is cut.
struct TDownLoadThread::Engine {
  const char* tag;          // "36NS", ...; empty for the blog engines
  // Blog engines get the blog wording in their progress lines, a trimmed title and the newstype 博客
  // in Store.
  bool blog;
  // Handed unchanged to AdmitCandidate; it selects this engine's duplicate and recent-title rules.
  AdmissionVariant variant;
  const char* stateTag;     // the engine's tag in collectstate and news.ini [hosts]
  std::string service;      // the source of a result read without the markers
  bool listedSitesOnly = false;   // Sogou: a result counts only from one of SogouBlogSites
};

namespace {

const char* const kLineName = "downloadthread";

// Every engine compares with Comparator::Greater. The form defaults to RecentForm::ByPolicy and
// the per-row pause to 0; of the engines, only 360 passes a pause (3).
AdmissionVariant Variant(DuplicateRule d, RecentTitlesRule s, RecentForm form = RecentForm::ByPolicy, int pause = 0) {
  AdmissionVariant v;
  v.duplicate = d;
  v.recent = s;
  v.recentForm = form;
  v.comparator = Comparator::Greater;
  v.pauseMsPerRow = pause;
  return v;
}

// A time text through the age rule; a number that does not parse leaves no usable time.
std::string Relative(const std::string& text) {
  // RelativeTime may throw on a number it cannot read. The empty result then fails ParseDateTime
  // later, and each engine decides whether that skips the candidate or abandons its page.
  try {
    return RelativeTime(text);
  } catch (const std::exception&) {
    return {};
  }
}

// Keeps the text before "作者" (the author follows the time on some pages).
std::string BeforeAuthor(const std::string& text) {
  // Positions count from 1 and 0 means absent, so the first p - 1 characters are exactly the text
  // before the marker. For example, a marker at position 11 keeps the first 10 characters; without
  // the marker the whole text is kept, trimmed.
  int p = PosExact("作者"_gbk, text);
  return Trim(p > 0 ? text.substr(0, static_cast<std::size_t>(p - 1)) : text);
}

}  // namespace

const std::string& SogouInterV() {
  // Built once, on first use, and sent unchanged as interV on every Sogou blog request.
  static const std::string value =
      "pU3KGCUwux1tEyze1iN7LtkeP3IfyxlxF0SU1kk8nVw0YL4xIB5p%2Ftqg7ui5mX9cfCmZ%2Fa%2FlkyU81lSvTfrXFCegrrP%2B6SMvivIhH57kkcWxC%2By1Vjv8Hm%2BTQn7LyP4pVeXNjkbcjtS3wnZNKlpNdncG%2BF2GkAJK1rQ3d_-1523504";
  return value;
}

const std::string& SogouBlogSites() {
  // A comma-separated list read in two ways: ListedBlogSite takes the first site in list order,
  // and EngineSogouBlog tests whether a source appears in it.
  static const std::string sites =
      "东方财富博客,中金博客,网易博客,新浪博客,搜狐博客,QQ空间,中国证券网,人人网,凤凰网博报,科学网,金融界博客,财经网,全景网,搜狐博客,中国网,企博网,中国证券网,向日葵,数米基金网,中国大学生在线,网易博客圈子,天涯社区,百度空间,哈佛商业评论,中国网络电视台,搜房博客,和讯博客,阿里巴巴,21IC电子网"_gbk;
  return sites;
}

TDownLoadThread::TDownLoadThread() : LineThread(kLineName, Pane::News) {}

void RegisterNewsLine() {
  RegisterLine(kLineName, [] { return std::make_unique<TDownLoadThread>(); });
}

void TDownLoadThread::Execute() {
  if (Collector().monitoring) Progress("进入采集一线:"_gbk + TimeNow());
  std::unique_ptr<Connection> db;
  try {
    // Without a connection this instance only reports, waits a second and hands over to a fresh
    // instance, so the open is retried about once a second.
    db = OpenConnection();
  } catch (const std::exception&) {
    ReportDiagnostic("线程downloadThread打开数据库出错　  "_gbk);
    Wait(1000);
    RestartSelf();
    return;
  }
  // The heartbeat is written at start and again before each claimed keyword.
  WriteHeartbeat(*db);
  const RotationStatements rotation = KeywordRotation(SearchLine::News);
  // An empty keyword list only delays the line by five seconds; the passes still run.
  if (ReadKeywords(*db, rotation).empty()) {
    ReportDiagnostic("线程downloadThread没有适用的关键词：  "_gbk);
    Wait(5000);
  }
  // Only StopRequested ends the passes. A pause (Halted) breaks just the keyword loop, so passes
  // keep counting, with their waits, while collection is paused.
  for (int pass = 0; pass < PassCount() && !StopRequested(); ++pass) {
    // Starts at -1; DueKeywords may set it to the seconds until the first keyword still inside its
    // interval becomes due.
    double firstDue = -1;
    const std::vector<KeywordRow> keywords =
        DueKeywords(ReadKeywords(*db, rotation), Settings().intervalMinutes, firstDue);
    // When nothing is due but a keyword will be, the line sleeps until then instead of spinning.
    // That waiting pass still counts toward PassCount.
    if (keywords.empty() && firstDue > 0) {
      WaitForDue("所有关键词"_gbk, firstDue, *db);
      continue;
    }
    Wait(5000);
    for (const KeywordRow& k : keywords) {
      if (Halted()) break;
      const WorkClaim claim = ClaimKeyword(*db, rotation, k);
      if (!claim) continue;  // another collector's
      WriteHeartbeat(*db);
      CollectKeyword(*db, k);
      if (Collector().monitoring) Progress("完成采集关键词："_gbk + k.keyword + " ;" + TimeNow());
      // Stamped after all enabled engines have run, whatever they found. A keyword skipped above
      // is not stamped by this line.
      StampKeyword(*db, rotation, k.id);
    }
    Wait(5000);
  }
  // The connection is closed before the fresh instance is started.
  db.reset();
  RestartSelf();
}

void TDownLoadThread::CollectKeyword(Connection& db, const KeywordRow& keyword) {
  const CollectorSettings& s = Settings();
  // Each engine is one work unit: an error abandons it and the next one runs.
  auto run = [&](void (TDownLoadThread::*engine)(Connection&, const KeywordRow&), const char* tag) {
    // SearchOncePerInterval decides from the engine tag, the keyword id and the interval whether
    // the engine runs now. Any exception an engine throws is dropped inside it, so the next engine
    // still runs.
    if (!s.EngineOn(tag)) return;   // switched off alone by the user
    SearchOncePerInterval(db, tag, keyword.id, s.intervalMinutes, [&] {
      try {
        (this->*engine)(db, keyword);
      } catch (const std::exception&) {
      }
    });
  };
  // The order matters. Engine360 resets fresh_ and may clear it, and EngineBaidu, which runs next,
  // reads it; ChinaSo and the later engines reset it again.
  if (s.news) {
    run(&TDownLoadThread::Engine360, "36NS");
    run(&TDownLoadThread::EngineBaidu, "BDNS");
    run(&TDownLoadThread::EngineChinaSo, "PGNS");
    run(&TDownLoadThread::EngineSoubao, "SOBA");
  }
  if (s.blog) {
    run(&TDownLoadThread::EngineSinaBlog, "SINABLOG");
    run(&TDownLoadThread::EngineSogouBlog, "SOGOUBLOG");
  }
}

// Filtered results are dropped before any progress line. Every other result gets a progress line,
// whether or not PassesMatch then accepts it.
bool TDownLoadThread::Screen(const Engine& engine, const KeywordRow& keyword, const Candidate& c) {
  const CollectorSettings& s = Settings();
  const std::string& kw = keyword.keyword;
  const std::string& mode = s.matchMode;
  if (IsFiltered(s.filterList, c.title, c.url)) return false;
  if (engine.blog)
    Progress("采集关键词："_gbk + kw + "，博客("_gbk + mode + ") ;处理链接:"_gbk + c.title + ";" + c.url + ";" + TimeNow());
  else
    Progress(std::string("[") + engine.tag + "]" + kw + "(" + mode + "),新闻，来源:"_gbk + c.source + ";处理链接："_gbk +
             c.title + ":" + c.url + ";" + TimeNow());
  return PassesMatch(s, kw, c.title, c.summary);
}

void TDownLoadThread::Store(Connection& db, const Engine& engine, const KeywordRow& keyword, Candidate& c) {
  const CollectorSettings& s = Settings();
  // Engines that already parsed the time set timeKnown. Otherwise timeText must parse here, or the
  // candidate is dropped without a message.
  if (!c.timeKnown && !ParseDateTime(c.timeText, c.time)) return;
  NewItem item;
  item.title = engine.blog ? Trim(c.title) : c.title;
  // bt is BareTitle of the stored title, which for blogs is the trimmed one.
  item.bt = BareTitle(item.title);
  item.dtime = c.time;
  item.nrzy = c.summary;
  item.url = c.url;
  item.source = c.source;
  item.newstype = engine.blog ? "博客"_gbk : "新闻"_gbk;
  item.writeCjdate = true;
  // Any outcome other than Admission::Stored ends here without a progress line.
  if (AdmitCandidate(db, s, engine.variant, keyword, item) != Admission::Stored) return;
  const std::string& kw = keyword.keyword;
  if (engine.blog)
    Progress("采集关键词："_gbk + kw + "，博客("_gbk + s.matchMode + ") ;新增:"_gbk + item.title + ";" + TimeNow());
  else
    Progress(std::string("[") + engine.tag + "]" + kw + "(" + s.matchMode + "),新闻，来源:"_gbk + c.source + ";新增："_gbk +
             item.title + ";" + TimeNow());
}

void TDownLoadThread::Offer(Connection& db, const Engine& engine, const KeywordRow& keyword, Candidate& c) {
  if (Screen(engine, keyword, c)) Store(db, engine, keyword, c);
}

namespace {

// The first of SogouBlogSites named in the text; "" when none is.
std::string ListedBlogSite(const std::string& text) {
  // Sites are tried in list order, so when the text names two listed sites, the one listed earlier
  // becomes the source.
  for (const std::string& site : SplitDelimited(SogouBlogSites(), ','))
    if (!site.empty() && Contains(text, site)) return site;
  return {};
}

}  // namespace

void TDownLoadThread::OfferFound(Connection& db, const Engine& engine, const KeywordRow& keyword, const FeedEntry& e) {
  Candidate c;
  c.title = MarkWords(e.title, keyword.keyword);
  c.url = e.link;
  c.summary = e.summary;
  // For Sogou the source must be a listed blog site named in the title or summary; the other
  // engines use their fixed service name.
  c.source = engine.listedSitesOnly ? ListedBlogSite(e.title + " " + e.summary) : engine.service;
  // Empty means no listed site was named, which can only happen for the Sogou engine, whose
  // service is empty.
  if (c.source.empty()) return;
  c.time = e.published.value_or(Now());   // a result without a date takes the time it was found
  c.timeKnown = true;
  // An old entry is dropped here, but unlike on the marker path it does not clear fresh_.
  if (IsTooOld(Settings(), c.time)) return;
  Offer(db, engine, keyword, c);
}

namespace {

std::string NewsStart(const char* tag, const std::string& kw, const std::string& mode) {
  return std::string("[") + tag + "]" + "采集关键词："_gbk + kw + "，新闻，匹配方式:"_gbk + mode + "," + TimeNow();
}

std::string BlogStart(const std::string& kw, const std::string& mode) {
  return "采集关键词："_gbk + kw + "，博客，匹配方式："_gbk + mode + " ;" + TimeNow();
}

void FirstItemDiagnostic(const std::string& message, const std::string& item) {
  // Reports only the length of the first cut item, not its text.
  ReportDiagnostic(message + std::to_string(item.size()) + "  ");
}

}  // namespace

// ---- 360 news search ----------------------------------------------------------

void TDownLoadThread::Engine360(Connection& db, const KeywordRow& keyword) {
  // Its state tag equals its search tag, and admission gets a per-row pause of 3.
  static const Engine engine{"36NS", false, Variant(DuplicateRule::D1, RecentTitlesRule::S1, RecentForm::ByPolicy, 3),
                             "36NS", "360新闻"_gbk};
  const CollectorSettings& s = Settings();
  // Reset for each keyword, so a clear flag left by an earlier keyword does not carry over.
  fresh_ = true;
  // Page p is sent as pn directly, so pages 1 to pageCount are requested.
  for (int p = 1; p <= s.pageCount; ++p) {
    if (Halted()) return;
    Wait(5000);
    const std::string q = QueryKeyword(keyword.keyword, s.matchMode);
    // An empty query ends the whole engine, not just this page.
    if (q.empty()) return;
    Progress(NewsStart("36NS", keyword.keyword, s.matchMode));
    const std::string address = ServiceHost("36NS") + "/ns?rank=pdate&src=srp&q=" + EncodeUtf8(q) + "&pn=" +
                                std::to_string(p);
    PageWalk page(FetchPage(address));
    // The watcher reads the same PageWalk and is told each cut title and url through watch.Cut;
    // results it finds by its own reading go to OfferFound.
    EnginePage watch(db, *this, engine.stateTag, page, address, keyword.keyword,
                     [&](const FeedEntry& e) { OfferFound(db, engine, keyword, e); });
    // Drops the text before a point just ahead of the results list, so the first cut "<li " item
    // belongs to the results.
    DeleteUpTo(page, PosNoCase("res-list", page) - 20);
    std::string item = CutBetween(page, "<li ", "</li>");
    FirstItemDiagnostic("downloadThread线程360获取新闻首条源码长度："_gbk, item);
    // A page with no item ends the engine, so later pages are not fetched.
    if (Trim(item).empty()) return;
    try {
      while (!Trim(item).empty()) {
        Wait(3);
        if (Halted()) return;
        // The current item is removed from page before it is parsed, and the next item is cut at
        // the end of the loop body, so a continue further down still advances.
        DeleteUpTo(page, PosNoCase("</li>", page) + 3);
        Candidate c;
        DeleteUpTo(item, PosNoCase("href", item));
        c.url = ResultAddress(CutBetween(item, "\"", "\" "), address);
        c.title = CutBetween(item, ">", "</a>");
        DeleteUpTo(item, PosNoCase("sitename", item) - 2);
        c.source = CutBetween(item, ">", "</span>");
        DeleteUpTo(item, PosNoCase("posttime", item));
        DeleteUpTo(item, PosNoCase("title", item));
        c.timeText = CutBetween(item, "\"", "\" ");
        DeleteUpTo(item, PosNoCase("content", item) - 2);
        c.summary = CutBetween(item, ">", "</p>");
        item = CutBetween(page, "<li ", "</li>");

        watch.Cut(c.title, c.url);
        // Items lacking a title, an http address or a time text are skipped without ending the
        // page.
        if (Trim(c.title).empty() || !BeginsWithHttp(c.url) || c.timeText.empty()) continue;
        // Unlike those skipped items, a time that does not parse moves on to the next page.
        if (!ParseDateTime(c.timeText, c.time)) break;   // the rest of this page is abandoned
        c.timeKnown = true;
        // The first result past the age limit clears fresh_ and ends all remaining pages, which
        // also makes EngineBaidu skip this keyword.
        if (IsTooOld(s, c.time)) {
          fresh_ = false;
          return;
        }
        Offer(db, engine, keyword, c);
      }
    } catch (const std::exception&) {
      // the rest of this page is abandoned
    }
  }
}

// ---- Baidu news search ----------------------------------------------------------

void TDownLoadThread::EngineBaidu(Connection& db, const KeywordRow& keyword) {
  static const Engine engine{"BDNS", false, Variant(DuplicateRule::D1, RecentTitlesRule::S1), "BDNS", "百度新闻"_gbk};
  const CollectorSettings& s = Settings();
  if (!fresh_) return;   // the 360 engine met an old result for this keyword
  for (int p = 1; p <= s.pageCount; ++p) {
    Wait(5000);
    if (Halted()) return;
    const std::string q = QueryKeyword(keyword.keyword, s.matchMode);
    if (q.empty()) return;
    Progress(NewsStart("BDNS", keyword.keyword, s.matchMode));
    // pn counts results, with rn=100 per page: page 1 starts at 0, page 2 at 100, page 3 at 200.
    const std::string address = ServiceHost("BDNS") + "/ns?word=" + EncodeUtf8(q) + "&pn=" +
                                std::to_string((p - 1) * 100) +
                                "&cl=2&ct=0&tn=news&rn=100&ie=utf-8&bt=0&et=0&rsv_page=1&clk=sortbytime";
    PageWalk page(FetchPage(address));
    EnginePage watch(db, *this, engine.stateTag, page, address, keyword.keyword,
                     [&](const FeedEntry& e) { OfferFound(db, engine, keyword, e); });
    DeleteUpTo(page, PosNoCase("BAIDU_CLB_addOrientation", page));
    // Each result runs from the word result to its cache link.
    std::string item = CutBetween(page, "result", "百度快照</a>"_gbk);
    FirstItemDiagnostic("downloadThread线程百度获取新闻首条源码长度："_gbk, item);
    if (Trim(item).empty()) return;
    try {
      while (!Trim(item).empty()) {
        Wait(1);
        if (Halted()) return;
        Candidate c;
        // The whole raw item becomes the summary before any of it is cut away.
        c.summary = item;
        DeleteUpTo(page, PosNoCase("百度快照</a>"_gbk, page) + 10);
        DeleteUpTo(item, PosNoCase("href", item));
        DeleteUpTo(item, PosNoCase("http", item) - 1);
        c.url = ResultAddress("http" + CutBetween(item, "http", "\""), address);
        c.title = Trim(CutBetween(item, ">", "</a>"));
        DeleteUpTo(item, PosNoCase("</a>", item) - 1);
        DeleteUpTo(item, PosNoCase("c-author", item) - 1);
        const std::string line = CutBetween(item, ">", "</p>");
        // The sentinel is appended so the cut runs from the first double &nbsp; to the end of the
        // author line, where the time follows the source.
        std::string t = CutBetween(line + "qorvath", "&nbsp;&nbsp;", "qorvath");
        t = ReplaceAll(t, "  ", " ");
        // The date words become dashes and the day word is dropped, so 2015年3月8日 10:20 becomes
        // 2015-3-8 10:20 before Relative applies the age rule.
        t = ReplaceAll(ReplaceAll(t, "年"_gbk, "-"), "月"_gbk, "-");
        t = Trim(ReplaceAll(t, "日"_gbk, ""));
        c.timeText = Relative(t);
        // Prefixing &nbsp; makes the source the author line's text before its first double &nbsp;.
        c.source = CutBetween("&nbsp;" + line + "qorvath", "&nbsp;", "&nbsp;&nbsp;");
        DeleteUpTo(item, PosNoCase("c-info", item) + 1);
        // Later items end at the cache link followed by </span>, a longer marker than the one used
        // for the first cut.
        item = CutBetween(page, "result", "百度快照</a></span>"_gbk);
        watch.Cut(c.title, c.url);

        // Baidu neither parses nor age-checks the time here. Store parses it and drops an item
        // whose time does not parse, and fresh_ is never changed by this engine.
        if (Trim(c.title).empty() || !BeginsWithHttp(c.url)) continue;
        Offer(db, engine, keyword, c);
      }
    } catch (const std::exception&) {
    }
  }
}

// ---- ChinaSo news search ----------------------------------------------------------

void TDownLoadThread::EngineChinaSo(Connection& db, const KeywordRow& keyword) {
  // Uses duplicate rule D3 and always applies the recent-title check by keyword.
  static const Engine engine{"PGNS", false,
                             Variant(DuplicateRule::D3, RecentTitlesRule::S1, RecentForm::KeywordAlways), "PGNS",
                             "中国搜索"_gbk};
  const CollectorSettings& s = Settings();
  // Reset here, so an old result met by 360 affects only Baidu.
  fresh_ = true;
  const std::string listItem = "<li class=\"n_list\">";
  for (int p = 1; p <= s.pageCount; ++p) {
    Wait(3);
    if (Halted()) return;
    const std::string q = QueryKeyword(keyword.keyword, s.matchMode);
    if (q.empty()) return;
    Progress(NewsStart("PGNS", keyword.keyword, s.matchMode));
    // With title scope, the query is prefixed with intitle: (%3A is the encoded colon).
    const std::string wd = s.matchScope == "标题匹配"_gbk ? "&wd=intitle%3A" : "&wd=";
    // Pages are numbered from 0 here, so p = 1 asks for page=0.
    const std::string address = ServiceHost("PGNS") + "/search?startTime=&endTime=&order=time&page=" +
                                std::to_string(p - 1) + wd + EncodeUtf8(q);
    // No answer gives an empty page, so the first cut is empty and the engine ends.
    PageWalk page(SocketOrXmlPage(address, 4000, true).value_or(""));
    EnginePage watch(db, *this, engine.stateTag, page, address, keyword.keyword,
                     [&](const FeedEntry& e) { OfferFound(db, engine, keyword, e); });
    DeleteUpTo(page, PosNoCase(listItem, page) - 2);
    std::string item = CutBetween(page, listItem, "</li>");
    FirstItemDiagnostic("downloadThread线程盘古获取新闻首条源码长度："_gbk, item);
    if (Trim(item).empty()) return;
    try {
      while (!Trim(item).empty()) {
        Wait(3);
        if (Halted()) return;
        Candidate c;
        c.summary = item;
        DeleteUpTo(page, PosNoCase("</li>", page) + 3);
        c.url = ResultAddress(DropTrailingQuote(Trim(CutBetween(item, "<a href=\"", "\" target=\"_blank\""))), address);
        c.title = Trim(CutBetween(item, "target=\"_blank\">", "</a>"));
        // A title that holds an image is cut again after the T1 div.
        if (PosNoCase("<img", c.title) > 0) {
          DeleteBefore(item, "<div class=\"T1\">");
          c.title = Trim(CutBetween(item, "target=\"_blank\">", "</a></div>"));
        }
        watch.Cut(c.title, c.url);
        DeleteUpTo(item, PosNoCase("<div class=\"green stat mb2\">", item) - 1);
        c.source = CutBetween(item, "<div class=\"green stat mb2\">", "&nbsp;");
        // The time is the text between &nbsp; and the share link, aged by Relative and cut before
        // any author name.
        c.timeText = Trim(BeforeAuthor(Relative(Trim(CutBetween(item, "&nbsp;", "<span class=\"news-sharelink\">")))));
        // Checked before the title and url, so an item with a bad time ends the page even if it
        // would otherwise have been skipped.
        if (!ParseDateTime(c.timeText, c.time)) break;   // the rest of this page is abandoned
        c.timeKnown = true;
        if (IsTooOld(s, c.time)) {
          fresh_ = false;
          return;
        }
        item = CutBetween(page, listItem, "</li>");

        // Title and address are checked only after the age checks, so an old result ends the
        // engine even when it would have been skipped.
        if (Trim(c.title).empty() || !BeginsWithHttp(c.url)) continue;
        Offer(db, engine, keyword, c);
      }
    } catch (const std::exception&) {
    }
  }
}

// ---- Soubao newspaper search ----------------------------------------------------------

void TDownLoadThread::EngineSoubao(Connection& db, const KeywordRow& keyword) {
  // Reads one page of today's results only: the start and end dates are both today.
  static const Engine engine{"SOBA", false, Variant(DuplicateRule::D2, RecentTitlesRule::S1), "SOBA", "搜报网"_gbk};
  const CollectorSettings& s = Settings();
  fresh_ = true;
  Wait(3);
  if (Halted()) return;
  // The keyword is sent trimmed and GBK-encoded, without QueryKeyword, so the match mode does not
  // shape this query.
  const std::string kw = Trim(keyword.keyword);
  if (kw.empty()) return;
  Progress(NewsStart("SOBA", keyword.keyword, s.matchMode));
  const std::string today = FormatDate(Now());
  const std::string address = ServiceHost("SOBA") + "/search/searchList.aspx?keyword=" + EncodeGbk(kw) +
                              "&startdate=" + today + "&enddate=" + today + "&timesel=nowday";
  // No answer gives an empty page, and the engine ends at the first cut.
  PageWalk page(SocketOrXmlPage(address, 60000, true).value_or(""));
  EnginePage watch(db, *this, engine.stateTag, page, address, keyword.keyword,
                   [&](const FeedEntry& e) { OfferFound(db, engine, keyword, e); });
  DeleteUpTo(page, PosNoCase("srh_main", page) - 2);
  std::string item = CutBetween(page, "<ul ", "</ul>");
  FirstItemDiagnostic("download线程搜报网获取新闻首条源码长度："_gbk, item);
  if (!fresh_ || Trim(item).empty()) return;
  // This loop has no try of its own: an exception leaves the engine and is dropped by
  // CollectKeyword's trap.
  while (!Trim(item).empty()) {
    Wait(3);
    if (Halted()) return;
    Candidate c;
    c.summary = item;
    DeleteUpTo(item, PosNoCase("href", item) + 3);
    c.url = ResultAddress(DropTrailingQuote(Trim(CutBetween(item, "\"", "\" "))), address);
    c.title = Trim(CutBetween(item, ">", "</a>"));
    if (PosNoCase("<img", c.title) > 0) {
      DeleteUpTo(item, PosNoCase("<img", item) + 10);
      DeleteUpTo(item, PosNoCase("href", item) + 3);
      c.title = Trim(CutBetween(item, ">", "</a>"));
    }
    watch.Cut(c.title, c.url);
    DeleteUpTo(item, PosNoCase("paperName", item) - 1);
    DeleteUpTo(item, PosNoCase("rptRetList", item) - 1);
    c.source = Trim(StripTagsLoose(CutBetween(item, ">", "</span>")));
    c.timeText = Trim(NormaliseDate(item));
    // A date that does not parse ends the whole engine here, not just the page.
    if (!ParseDateTime(c.timeText, c.time)) return;   // ends the engine
    c.timeKnown = true;
    if (IsTooOld(s, c.time)) {
      fresh_ = false;
      return;
    }
    DeleteUpTo(page, PosNoCase("</ul>", page) + 3);
    // Later items are cut only from <ul class="newList">, while the first item was cut from any
    // <ul.
    item = CutBetween(page, "<ul class=\"newList\">", "</ul>");

    if (Trim(c.title).empty() || !BeginsWithHttp(c.url)) continue;
    Offer(db, engine, keyword, c);
  }
}

// ---- Sina blog search ----------------------------------------------------------

void TDownLoadThread::EngineSinaBlog(Connection& db, const KeywordRow& keyword) {
  // Uses recent-title rule S2 and has no search tag.
  static const Engine engine{"", true, Variant(DuplicateRule::D1, RecentTitlesRule::S2), "SINABLOG", "新浪博客"_gbk};
  const CollectorSettings& s = Settings();
  const std::string marker = "box-result clearfix";
  fresh_ = true;
  // Always three pages, whatever pageCount says.
  for (int p = 1; p <= 3; ++p) {
    Wait(5000);
    // An old result on the previous page cleared fresh_, which ends the engine before the next
    // fetch.
    if (Halted() || !fresh_) return;
    const std::string q = QueryKeyword(keyword.keyword, s.matchMode);
    if (q.empty()) return;
    Progress(BlogStart(keyword.keyword, s.matchMode));
    const std::string by = s.matchScope == "标题匹配"_gbk ? "title" : "";
    const std::string address = ServiceHost("SINABLOG") + "/?c=blog&col=&range=article&source=&from=&sort=time&by=" +
                                by + "&q=" + EncodeGbk(q) + "&dpc=1&page=" + std::to_string(p);
    // A page with no answer is noted for the engine as NoAnswer and skipped; the next page is
    // still tried.
    std::optional<std::string> fetched = SocketPage(address, 8000, true);
    if (!fetched) {
      NoteEnginePage(db, MonitorPane(), engine.stateTag, PageReading::NoAnswer);
      continue;   // this page is skipped
    }
    PageWalk page(std::move(*fetched));
    EnginePage watch(db, *this, engine.stateTag, page, address, keyword.keyword,
                     [&](const FeedEntry& e) { OfferFound(db, engine, keyword, e); });
    DeleteUpTo(page, PosNoCase(marker, page) + 13);
    // Items are separated by the result marker, so each item is the text from one marker to the
    // next.
    std::string item = CutBetween(page, ">", marker);
    FirstItemDiagnostic("download线程新浪博客获取新闻首条源码长度："_gbk, item);
    if (Trim(item).empty()) return;
    try {
      while (!Trim(item).empty()) {
        Wait(3);
        if (Halted()) return;
        DeleteUpTo(page, PosNoCase(marker, page) + 13);
        Candidate c;
        DeleteUpTo(item, PosNoCase("href", item));
        c.url = ResultAddress(CutBetween(item, "\"", "\" "), address);
        // Tags are removed and the keyword words are marked before the title is screened.
        c.title = MarkWords(StripTagsLoose(CutBetween(item, ">", "</a>")), keyword.keyword);
        DeleteUpTo(item, PosNoCase("content", item));
        c.summary = StripTagsLoose(CutBetween(item, ">", "</p>"));
        DeleteUpTo(item, PosNoCase("fgray_time", item) - 1);
        c.timeText = CutBetween(item, ">", "<");
        DeleteUpTo(item, PosNoCase("rib-autho", item) - 1);
        c.source = CutBetween(item, ">", "</a>");
        // A source that does not name Sina blog gets it as a prefix, so author x becomes 新浪博客:x.
        if (!Contains(c.source, "新浪博客"_gbk)) c.source = "新浪博客:"_gbk + c.source;
        watch.Cut(c.title, c.url);
        // When no "<h2 class=" is left, or another marker lies ahead, the next item is cut in the
        // usual way. Otherwise the rest of the page is the last item, and the page is emptied so
        // the loop ends after it.
        if (PosNoCase("<h2 class=", page) == 0 || PosNoCase(marker, page) > 0) {
          item = CutBetween(page, "<h2 class=", marker);
        } else {
          item = std::string(page.Rest());
          page.Clear();
        }

        if (Trim(c.title).empty() || !BeginsWithHttp(c.url)) continue;
        // Sina checks the age after the match steps.
        if (!Screen(engine, keyword, c)) continue;
        if (!ParseDateTime(c.timeText, c.time)) break;   // the rest of this page is abandoned
        if (IsTooOld(s, c.time)) {
          fresh_ = false;
          break;   // the next page then stops
        }
        // A future date is cut to today's date without a time of day.
        if (c.time > Now()) c.time = Now().DateOnly();   // a date in the future becomes today
        c.timeKnown = true;
        Store(db, engine, keyword, c);
      }
    } catch (const std::exception&) {
    }
  }
}

// ---- Sogou web search, blog sites ----------------------------------------------------------

void TDownLoadThread::EngineSogouBlog(Connection& db, const KeywordRow& keyword) {
  // No fixed service name: each result's source must come from SogouBlogSites.
  static const Engine engine{"", true, Variant(DuplicateRule::D3, RecentTitlesRule::S2), "SOGOUBLOG", "", true};
  const CollectorSettings& s = Settings();
  fresh_ = true;
  for (int p = 1; p <= s.pageCount; ++p) {
    if (Halted() || !fresh_) return;
    Wait(5000);
    const std::string q = QueryKeyword(keyword.keyword, s.matchMode);
    if (q.empty()) return;
    Progress(BlogStart(keyword.keyword, s.matchMode));
    // Only the query and the page number vary; the other parameters, interV included, are fixed.
    const std::string address = ServiceHost("SOGOUBLOG") +
                                "/web?interation=196647%2C196669&ie=utf8&sst0=1383064562888&query=" + EncodeUtf8(q) +
                                "&tsn=2&sut=4234&interV=" + SogouInterV() + "&page=" + std::to_string(p);
    std::optional<std::string> fetched = SocketPage(address, 5000, true);
    if (!fetched) {
      NoteEnginePage(db, MonitorPane(), engine.stateTag, PageReading::NoAnswer);
      continue;
    }
    PageWalk page(std::move(*fetched));
    EnginePage watch(db, *this, engine.stateTag, page, address, keyword.keyword,
                     [&](const FeedEntry& e) { OfferFound(db, engine, keyword, e); });
    // Results follow the 取消筛选 text, each lying between the <!-- a --> and <!-- z --> comments.
    DeleteUpTo(page, PosNoCase("取消筛选"_gbk, page) + 13);
    std::string item = CutBetween(page, "<!-- a -->", "<!-- z -->");
    FirstItemDiagnostic("downloadThread线程搜狗博客获取首条源码长度："_gbk, item);
    if (Trim(item).empty()) return;
    try {
      while (!Trim(item).empty()) {
        Wait(3);
        if (Halted()) return;
        DeleteUpTo(page, PosNoCase("<!-- z -->", page) + 7);
        Candidate c;
        DeleteUpTo(item, PosNoCase("href", item));
        c.url = ResultAddress(CutBetween(item, "\"", "\" "), address);
        c.title = MarkWords(StripTags(CutBetween(item, "\">", "</a>")), keyword.keyword);
        watch.Cut(c.title, c.url);
        DeleteUpTo(item, PosNoCase("str-text-info", item));
        DeleteUpTo(item, PosNoCase("cacheresult_info", item));
        // The source is the text of cacheresult_info up to its first dash.
        c.source = Trim(CutBetween(item, ">", "-"));
        c.timeText = Trim(BeforeAuthor(Relative(CutBetween(item, "<date>", "</date>"))));
        // For 网易博客 the listed date is replaced by a date found on the article itself, which costs
        // one more request for each such result.
        if (c.source == "网易博客"_gbk) c.timeText = NormaliseDate(FetchPage(c.url));   // the article's own date
        c.summary = item;
        item = CutBetween(page, "<!-- a -->", "<!-- z -->");

        // Here a bad or old time only skips the result; it neither ends the page nor clears
        // fresh_.
        if (!ParseDateTime(c.timeText, c.time) || IsTooOld(s, c.time)) continue;
        c.timeKnown = true;
        // Only sources that appear in SogouBlogSites count; results from other sites are dropped.
        if (c.source.empty() || !Contains(SogouBlogSites(), c.source)) continue;
        if (Trim(c.title).empty() || !BeginsWithHttp(c.url)) continue;
        Offer(db, engine, keyword, c);
      }
    } catch (const std::exception&) {
    }
  }
}
