/*
 * Runs the forum search line, a thread that walks due keywords and, for each one, queries up to
 * five engines. Each engine cuts every result page into items by fixed markup markers and offers
 * each item to admission for storage. Execute runs pass sets and then restarts its own line; each
 * RunPassSet opens a connection, claims keywords so other collectors skip them, and stamps each
 * keyword after collecting it. Every engine wraps its page in an EnginePage watcher, tells it
 * about each cut item through Cut, and hands it OfferFound as the callback for results of the
 * generic reading. The goOn_ flag is reset at each engine's start and cleared when results grow
 * too old, so later pages are not fetched.
 */
#include "collector/lines/forum_line.h"

#include <exception>
#include <memory>

#include "collector/admission/keyword_walk.h"
#include "collector/lines/collect_interval.h"
#include "collector/lines/engine_fetch.h"
#include "collector/lines/engine_page.h"
#include "collector/lines/engine_stamps.h"
#include "collector/lines/page_walk.h"
#include "collector/search/age_text.h"
#include "common/text/page_text.h"
#include "common/core/gbk.h"
#include "common/net/fetch.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/text/dates.h"
#include "common/text/markup.h"
#include "common/text/page_address.h"

namespace {

// The registry name used by both the constructor and RegisterForumLine, so StartLine finds this
// class's factory under the name the line runs as.
const char* const kLineName = "bbsthread";

// Every engine of this line shares the GreaterOrEqual comparator and errorsAbandonPage; only the
// duplicate rule, the recent-titles rule and its form differ per engine.
AdmissionVariant ForumVariant(DuplicateRule d, RecentTitlesRule s, RecentForm form = RecentForm::ByPolicy) {
  AdmissionVariant v;
  v.duplicate = d;
  v.recent = s;
  v.recentForm = form;
  v.comparator = Comparator::GreaterOrEqual;
  v.errorsAbandonPage = true;
  return v;
}

// Where Tieba's list of posts ends: the page numbers follow it. The last post has no
// later "s_post" to end it and runs to here.
const char* const kTiebaListEnd = "class=\"pager";

// Reports only the byte size of the first cut item, not its text, so a page whose markers cut
// nothing shows as 0.
void FirstItemDiagnostic(const std::string& message, const std::string& item) {
  ReportDiagnostic(message + std::to_string(item.size()) + "  ");
}

}  // namespace

// Relative ages go through AgeToTime first. Otherwise a text with slashes such as 2014/5/6 becomes
// 2014-5-6, is parsed, and only its date part is kept, formatted in full.
std::optional<std::string> BingTime(const std::string& age) {
  if (auto t = AgeToTime(age, false)) return t;
  if (Contains(age, "/")) {
    DateTime d;
    if (!ParseDateTime(Trim(ReplaceAll(age, "/", "-")), d)) return std::nullopt;
    return FormatDateTimeFull(d.DateOnly());
  }
  return std::nullopt;
}

TBBSThread::TBBSThread() : LineThread(kLineName, Pane::Forum) {}

void RegisterForumLine() {
  RegisterLine(kLineName, [] { return std::make_unique<TBBSThread>(); });
}

void TBBSThread::Execute() {
  // Runs up to PassCount pass sets five seconds apart, then asks StartLine for a fresh instance of
  // this line; RestartSelf does nothing while halted.
  for (int set = 0; set < PassCount() && !StopRequested(); ++set) {
    if (Collector().monitoring) Progress("进入采集二线："_gbk + TimeNow());
    RunPassSet();
    Wait(5000);
  }
  RestartSelf();
}

void TBBSThread::RunPassSet() {
  std::unique_ptr<Connection> db;
  try {
    // A failed open gives up this pass set only; Execute waits five seconds and starts the next
    // one.
    db = OpenConnection();
  } catch (const std::exception&) {
    ReportDiagnostic("BBSThread线程打开数据库出错：  "_gbk);
    return;
  }
  WriteHeartbeat(*db);
  const RotationStatements rotation = KeywordRotation(SearchLine::Forum);
  // Capped at 100, so a pass set never runs more than 100 passes on one connection, even when
  // PassCount is larger.
  const int passes = std::min(100, PassCount());
  for (int pass = 0; pass < passes && !StopRequested(); ++pass) {
    Wait(5000);
    const std::vector<KeywordRow> rows = ReadKeywords(*db, rotation);
    if (rows.empty()) {
      ReportDiagnostic("BBSThread没有适用的关键词：  "_gbk);
      Wait(2000);
    }
    // firstDue stays -1 unless DueKeywords sets it. A positive value with nothing due makes the
    // whole pass sleep that many seconds until the earliest keyword comes due.
    double firstDue = -1;
    const std::vector<KeywordRow> keywords = DueKeywords(rows, Settings().intervalMinutes, firstDue);
    if (keywords.empty() && firstDue > 0) {
      WaitForDue("所有关键词"_gbk, firstDue, *db);
      continue;
    }
    for (const KeywordRow& k : keywords) {
      if (Halted()) break;
      const WorkClaim claim = ClaimKeyword(*db, rotation, k);
      if (!claim) continue;  // another collector's
      WriteHeartbeat(*db);
      CollectKeyword(*db, k);
      // Stamped after collecting even when engines failed, because each engine's exceptions are
      // swallowed inside CollectKeyword's guarded wrapper.
      StampKeyword(*db, rotation, k.id);
    }
    Wait(5000);
  }
  db.reset();
  if (Collector().monitoring) Progress("采集二线结束新一轮采集;"_gbk + TimeNow());
}

void TBBSThread::CollectKeyword(Connection& db, const KeywordRow& keyword) {
  const CollectorSettings& s = Settings();
  // Each engine once per interval, also when a run was cut in the middle of the keyword.
  auto guarded = [&](const char* tag, auto&& engine) {
    // Each engine runs inside SearchOncePerInterval under its own tag, and any exception it throws
    // is swallowed so the remaining engines still run.
    SearchOncePerInterval(db, tag, keyword.id, s.intervalMinutes, [&] {
      try {
        engine();
      } catch (const std::exception&) {
      }
    });
  };
  if (s.bbs && s.EngineOn("TYBBS")) {
    // Both Tianya orders depend on the TYBBS switch, but each has its own tag, so their
    // once-per-interval records are kept apart.
    guarded("TYBBS", [&] { EngineTianya(db, keyword, true); });
    guarded("TYBBS2", [&] { EngineTianya(db, keyword, false); });
  }
  if (s.tieba && s.EngineOn("BDTB")) guarded("BDTB", [&] { EngineTieba(db, keyword); });
  if (s.bbs && s.EngineOn("ZOSO")) guarded("ZOSO", [&] { EngineZhongsou(db, keyword); });
  if (s.news && s.EngineOn("BINNS")) guarded("BINNS", [&] { EngineBing(db, keyword); });
}

// A result of the generic reading of a page an engine's markers could not cut: the
// engine's filter, age, match and admission, stored with the engine's kind and source.
void TBBSThread::OfferFound(Connection& db, const KeywordRow& keyword, const Found& how, const FeedEntry& e) {
  const CollectorSettings& s = Settings();
  const std::string& kw = keyword.keyword;
  // Keyword words are marked in the title before filtering, so the filter and the stored title
  // both see the marked form.
  const std::string title = MarkWords(e.title, kw);
  if (IsFiltered(s.filterList, title, e.link)) return;
  const std::string head = std::string("[") + how.tag + "]" + kw + "， "_gbk + how.newstype + "，"_gbk;
  Progress(head + "处理链接："_gbk + title + ";" + e.link + ";" + TimeNow());
  const DateTime time = e.published.value_or(Now());   // a result without a date takes the time it was found
  if (IsTooOld(s, time)) return;
  if (!PassesMatch(s, kw, title, e.summary)) return;
  NewItem stored;
  stored.title = title;
  stored.bt = BareTitle(title);
  stored.dtime = time;
  stored.nrzy = e.summary;
  stored.url = e.link;
  stored.source = how.source;
  stored.newstype = how.newstype;
  if (AdmitCandidate(db, s, *how.variant, keyword, stored) == Admission::Stored)
    Progress(head + "新增："_gbk + title + ";" + TimeNow());
}

// ---- Tianya forum search ----------------------------------------------------------

void TBBSThread::EngineTianya(Connection& db, const KeywordRow& keyword, bool byTime) {
  // Static, so the address of the variant held by Found stays valid across calls.
  static const AdmissionVariant variant = ForumVariant(DuplicateRule::D1, RecentTitlesRule::S2);
  const CollectorSettings& s = Settings();
  const std::string& kw = keyword.keyword;
  const std::string listStart = "<div class=\"searchListOne\">";
  // Reset at each engine start; a too-old result in time order clears it and ends the remaining
  // pages.
  goOn_ = true;
  Progress("[TYBBS]采集关键词："_gbk + kw + "， 论坛，匹配方式："_gbk + s.matchMode + ";" + TimeNow());
  for (int p = 1; p <= s.pageCount; ++p) {
    Wait(5000);
    if (!goOn_ || Halted()) return;
    const std::string q = QueryKeyword(kw, s.matchMode, true, false);
    const std::string f = s.matchScope == "标题匹配"_gbk ? "&f=3" : "&f=0";
    const std::string url =
        ServiceHost("TYBBS") + "/bbs?q=" + EncodeUtf8(q) + (byTime ? "&s=4" : "") + f + "&pn=" + std::to_string(p);
    std::optional<std::string> fetched = SocketOrXmlPage(url, 8000, false);   // Tianya ignores the proxy
    if (!fetched) {
      // The missed page counts toward the engine's failed state, and the loop goes on to the next
      // page number.
      NoteEnginePage(db, MonitorPane(), "TYBBS", PageReading::NoAnswer);
      continue;   // this page is skipped
    }
    PageWalk page(std::move(*fetched));
    const Found found{"TYBBS", "论坛"_gbk, "天涯社区"_gbk, &variant};
    // Built before any cutting. Every item cut below is reported to it through Cut, and results it
    // reads generically go to OfferFound with the Found description.
    EnginePage watch(db, *this, "TYBBS", page, url, kw, [&](const FeedEntry& e) { OfferFound(db, keyword, found, e); });
    // The two orders look for the list start differently: ignoring case for time order, exactly
    // for relevance order.
    DeleteUpTo(page, (byTime ? PosNoCase(listStart, page) : PosExact(listStart, page)) + 3);
    std::string item = CutBetween(page, "<li>", "</li>");
    FirstItemDiagnostic(byTime ? "BBSThread线程天涯时间排序获取首条源码长度："_gbk : "BBSThread线程天涯相关性排序获取首条源码长度："_gbk,
                        item);
    // An empty first item ends the whole engine for this keyword, not just this page.
    if (Trim(item).empty()) return;
    try {
      while (!Trim(item).empty()) {
        if (Halted()) return;
        const std::string url1 = ResultAddress(CutBetween(item, "<a href=\"", "\" target=\"_blank\""), url);
        std::string title = CutBetween(item, "target=\"_blank\" >", "</a></h3>");
        // The summary is the whole item markup, taken before anything is removed from it.
        const std::string summary = item;
        DeleteUpTo(item, PosNoCase("</div>", item) + 3);
        const std::string board = CutBetween(item, "target=\"_blank\">", "</a>");
        const std::string timeText = CutBetween(item, "时间：<span>"_gbk, "</span>") + ":00";
        // Each item is reported to the watcher before any check can skip it, so filtered or old
        // items still count as cut.
        watch.Cut(title, url1);
        // The next item is cut before the checks below, because their continue statements jump
        // straight to the loop test.
        DeleteUpTo(page, (byTime ? PosExact("</li>", page) : PosNoCase("</li>", page)) + 3);
        item = CutBetween(page, "<li>", "</li>");

        if (Trim(title).empty() || !BeginsWithHttp(url1)) continue;
        Progress("[TYBBS]"_gbk + kw + "， 论坛，处理链接："_gbk + title + ";" + url1 + ";" + TimeNow());
        if (IsFiltered(s.filterList, title, url1)) continue;
        DateTime time;
        const Age age = CheckAge(s, timeText, time);
        if (age == Age::Unparsed) continue;
        if (age == Age::TooOld) {
          if (!byTime) continue;   // relevance order: only this result is skipped
          // In time order every later result is older still, so the whole engine returns.
          goOn_ = false;
          return;
        }
        // The engine's highlight spans become em tags before matching and storage; every other
        // closing span tag becomes a closing em as well.
        title = ReplaceAllNoCase(ReplaceAllNoCase(title, "<span class=\"kwcolor\">", "<em>"), "</span>", "</em>");
        if (!PassesMatch(s, kw, title, summary)) continue;
        NewItem stored;
        stored.title = title;
        stored.bt = BareTitle(title);
        stored.dtime = time;
        stored.nrzy = summary;
        stored.url = url1;
        stored.source = "天涯社区-"_gbk + board;
        stored.newstype = "论坛"_gbk;
        if (AdmitCandidate(db, s, variant, keyword, stored) == Admission::Stored)
          Progress("[TYBBS]"_gbk + kw + "， 论坛，新增："_gbk + title + ";" + TimeNow());
      }
    } catch (const std::exception&) {
      // the rest of this page is abandoned
    }
  }
}

// ---- Baidu Tieba ----------------------------------------------------------

void TBBSThread::EngineTieba(Connection& db, const KeywordRow& keyword) {
  // A post can yield two entries: the thread, admitted under D5 with no recent-titles check, and,
  // for a reply, also the post itself under D1 and S2.
  static const AdmissionVariant threadEntry = ForumVariant(DuplicateRule::D5, RecentTitlesRule::None);
  static const AdmissionVariant replyEntry = ForumVariant(DuplicateRule::D1, RecentTitlesRule::S2);
  const CollectorSettings& s = Settings();
  const std::string& kw = keyword.keyword;
  const std::string reply = "回复:"_gbk;
  Wait(5000);
  goOn_ = true;
  Progress("[BDTB]采集关键词："_gbk + kw + "， 贴吧， "_gbk + TimeNow());
  Wait(3);
  if (Halted() || !goOn_) return;
  const std::string q = QueryKeyword(kw, s.matchMode, false, true);
  const std::string base = ServiceHost("BDTB");
  // A single request for up to 100 thread results. Unlike the other engines there is no page loop,
  // and the query is encoded as GBK.
  const std::string address = base + "/f/search/res?isnew=1&kw=&qw=" + EncodeGbk(q) + "&rn=100&pn=1&only_thread=1";
  std::optional<std::string> fetched = SocketOrXmlPage(address, 5000, true);
  // Returns NoteEnginePage's void result: a missing answer is recorded as a failure and nothing
  // else is read.
  if (!fetched) return NoteEnginePage(db, MonitorPane(), "BDTB", PageReading::NoAnswer);
  PageWalk page(std::move(*fetched));
  // a thread found without the markers is stored as a thread entry
  const Found found{"BDTB", "贴吧"_gbk, "百度贴吧"_gbk, &threadEntry};
  EnginePage watch(db, *this, "BDTB", page, address, kw, [&](const FeedEntry& e) { OfferFound(db, keyword, found, e); });
  DeleteUpTo(page, PosNoCase("p_title", page) - 3);
  std::string item = CutItem(page, ">", "s_post", kTiebaListEnd);
  FirstItemDiagnostic("BBSThread线程贴吧获取首条源码长度："_gbk, item);
  if (Trim(item).empty()) return;
  try {
    while (!Trim(item).empty()) {
      DeleteUpTo(item, PosNoCase("href", item));
      // the service's own paths, read against its result page
      std::string post = PageAddress(CutBetween(item, "\"", "\" "), address);
      // post keeps the full link with its pid, while thread is the same link cut at ?pid=; both
      // are resolved against the search address.
      const std::string thread = PageAddress(CutBetween(item, "\"", "?pid="), address);
      const std::string title = Trim(CutBetween(item, ">", "</a>"));
      if (Halted()) return;
      DeleteUpTo(item, PosNoCase("p_content", item));
      const std::string content = StripTagsLoose(CutBetween(item, ">", "贴吧：<a "_gbk));
      DeleteUpTo(item, PosNoCase("p_violet", item));
      const std::string board = CutBetween(item, ">", "</font>") + "贴吧"_gbk;
      DeleteUpTo(item, PosNoCase("贴吧：<"_gbk, item) + 4);
      const std::string timeText = NormaliseDate(item);
      // Advances the page past this post and cuts the next item now, before the checks below can
      // continue the loop.
      DeleteUpTo(page, PosNoCase("s_post", page) + 15);
      item = CutItem(page, "p_title", "s_post", kTiebaListEnd);

      if (Trim(title).empty()) continue;
      const bool isReply = Contains(title, reply);
      // A title containing the reply marker means the hit is a reply; otherwise the post link is
      // replaced by the thread link, so both describe the thread.
      if (!isReply) post = thread;
      watch.Cut(title, post);
      if (!BeginsWithHttp(post)) continue;
      Progress("[BDTB]"_gbk + kw + "， 贴吧，处理链接："_gbk + title + ";" + post + ";" + TimeNow());
      if (IsFiltered(s.filterList, title, post)) continue;
      DateTime time;
      const Age age = CheckAge(s, timeText, time);
      if (age == Age::Unparsed) continue;
      if (age == Age::TooOld) {
        goOn_ = false;
        return;
      }
      if (!PassesScope(s, title)) continue;
      // PassesMatch is not called for this engine, so in exact title matching every keyword word
      // must be checked here against the title.
      if (s.matchMode == "精准匹配"_gbk && s.matchScope == "标题匹配"_gbk && !HasAllWords(kw, title)) continue;

      NewItem entry;
      // The thread entry drops the first reply marker from the title and stores the thread link.
      entry.title = ReplaceFirst(title, reply, "");
      entry.bt = BareTitle(entry.title);
      entry.dtime = time;
      entry.url = thread;
      entry.source = board;
      entry.newstype = "贴吧"_gbk;
      if (AdmitCandidate(db, s, threadEntry, keyword, entry) == Admission::Stored)
        Progress("[BDTB]"_gbk + kw + "， 贴吧，新增："_gbk + entry.title + ";" + TimeNow());

      // The reply itself is offered only when its content holds all the keyword words; it copies
      // the thread entry and swaps in the full title and the post link.
      if (isReply && HasAllWords(kw, content)) {
        NewItem answer = entry;
        answer.title = title;
        answer.bt = BareTitle(title);
        answer.url = post;
        if (AdmitCandidate(db, s, replyEntry, keyword, answer) == Admission::Stored)
          Progress("[BDTB]"_gbk + kw + "， 贴吧，新增："_gbk + title + ";" + TimeNow());
      }
    }
  } catch (const std::exception&) {
  }
}

// ---- Zhongsou forum search ----------------------------------------------------------

void TBBSThread::EngineZhongsou(Connection& db, const KeywordRow& keyword) {
  // KeywordAlways fixes the recent-titles form for this engine instead of following the policy.
  static const AdmissionVariant variant = ForumVariant(DuplicateRule::D4, RecentTitlesRule::S2, RecentForm::KeywordAlways);
  const CollectorSettings& s = Settings();
  const std::string& kw = keyword.keyword;
  if (Collector().monitoring) {
    Progress("采集关键词："_gbk + kw + "， 论坛，"_gbk + TimeNow());
    Progress("[ZOSO]采集关键词："_gbk + kw + "， 论坛， "_gbk + TimeNow());
  }
  Wait(5000);
  goOn_ = true;
  for (int p = 1; p <= s.pageCount; ++p) {
    Wait(3);
    if (Halted() || !goOn_) return;
    const std::string q = QueryKeyword(kw, s.matchMode, false, true);
    const std::string address = ServiceHost("ZOSO") + "/b?b=" + std::to_string(p) + "&w=" + EncodeUtf8(q) +
                                "&s=0&sc=0&dt=0&t=0&pt=0&fo=&u=&au=&nt=1";
    // No fetch failure is noted for this engine; whatever FetchPage returns is decoded as UTF-8 or
    // kept raw, then trimmed.
    PageWalk page(Utf8OrRawTrimmed(FetchPage(address)));
    const Found found{"ZOSO", "论坛"_gbk, "中搜论坛"_gbk, &variant};
    EnginePage watch(db, *this, "ZOSO", page, address, kw, [&](const FeedEntry& e) { OfferFound(db, keyword, found, e); });
    DeleteUpTo(page, PosExact(" <ul class=\"bbs-list\">", page) + 15);
    std::string item = CutBetween(page, "<li>", "</li>");
    FirstItemDiagnostic("BBSThread线程中搜论坛获取首条源码长度："_gbk, item);
    if (Trim(item).empty()) return;
    try {
      while (!Trim(item).empty()) {
        Wait(1);
        if (Halted()) return;
        const std::string url = ResultAddress(CutBetween(item, "<a target=\"_blank\" href=\"", "\" >"), address);
        const std::string title = Trim(CutBetween(item, "\" >", "</a>"));
        if (Halted()) return;
        const std::string timeText = CutBetween(item, "<span>", "</span>");
        // The item with its tags stripped, taken before the source part is removed; it is stored
        // as nr and used for matching.
        const std::string content = StripTagsLoose(item);
        DeleteUpTo(item, PosExact("来源:"_gbk, item) + 10);
        const std::string board = CutBetween(item, "target=\"_blank\">", "</a>");
        watch.Cut(title, url);
        DeleteUpTo(page, PosNoCase("</li>", page) + 3);
        item = CutBetween(page, "<li>", "</li>");

        // Items from the board named here are skipped, just like items without a title.
        if (Trim(title).empty() || board == "百度知道"_gbk) continue;
        if (!BeginsWithHttp(url)) continue;
        if (IsFiltered(s.filterList, title, url)) continue;
        DateTime time;
        const Age age = CheckAge(s, timeText, time);
        if (age == Age::Unparsed) continue;
        if (age == Age::TooOld) {
          goOn_ = false;
          return;
        }
        Progress("[ZOSO]"_gbk + kw + "， 论坛，处理链接："_gbk + title + ";" + url + ";" + TimeNow());
        if (!PassesMatch(s, kw, title, content)) continue;
        NewItem stored;
        stored.title = title;
        stored.bt = BareTitle(title);
        stored.dtime = time;
        stored.url = url;
        stored.source = board;
        stored.newstype = "论坛"_gbk;
        stored.nr = content;
        if (AdmitCandidate(db, s, variant, keyword, stored) == Admission::Stored)
          Progress("ZOSO]采集关键词："_gbk + kw + "， 论坛，新增："_gbk + title + ";" + TimeNow());
      }
    } catch (const std::exception&) {
    }
  }
}

// ---- Bing news search ----------------------------------------------------------

void TBBSThread::EngineBing(Connection& db, const KeywordRow& keyword) {
  static const AdmissionVariant variant = ForumVariant(DuplicateRule::D1, RecentTitlesRule::S3);
  const CollectorSettings& s = Settings();
  const std::string& kw = keyword.keyword;
  const std::string sn = "<div class=\"sn_r\">";
  const std::string head = "<div class=\"newstitle\">";
  goOn_ = true;
  Progress("[BINNS]采集关键词："_gbk + kw + "， 新闻，"_gbk + TimeNow());
  for (int p = 1; p <= s.pageCount; ++p) {
    if (Halted() || !goOn_) return;
    const std::string q = QueryKeyword(kw, s.matchMode);
    // An empty query ends the engine before any request is sent.
    if (q.empty()) return;
    // first is 10*p-9, so page 1 asks from result 1, page 2 from result 11, and page 3 from result
    // 21.
    const std::string address = ServiceHost("BINNS") + "/news/search?q=" + EncodeUtf8(q) +
                                "&p1=%5bNewsVertical+SortByDate%3d%221%22%5d&first=" + std::to_string(10 * p - 9) +
                                "&FORM=PONR";
    PageWalk page(XmlOrFetchPage(address));
    const Found found{"BINNS", "新闻"_gbk, "必应新闻"_gbk, &variant};
    EnginePage watch(db, *this, "BINNS", page, address, kw, [&](const FeedEntry& e) { OfferFound(db, keyword, found, e); });
    DeleteUpTo(page, PosExact(sn, page) + 10);
    // Items are cut from a newstitle block up to the next sn_r marker.
    std::string item = CutItem(page, head, sn, "");
    FirstItemDiagnostic("BBSThread线程必应新闻获取首条源码长度："_gbk, item);
    if (Trim(item).empty()) return;
    try {
      while (!Trim(item).empty()) {
        if (Halted()) return;
        Wait(3);
        const std::string url = ResultAddress(CutBetween(item, "<a href=\"", "\" target=\"_blank\""), address);
        const std::string title = ReplaceAllNoCase(CutBetween(item, "\">", "</a>"), "strong", "em");
        DeleteUpTo(item, PosExact("span class=\"sn_snip\">", item) + 20);
        const int end = PosExact("</span>", item);
        // When PosExact gives zero or less, the whole remaining item becomes the content.
        std::string content = end > 0 ? item.substr(0, static_cast<std::size_t>(end - 1)) : item;
        content = ReplaceAllNoCase(ReplaceAllNoCase(content, "<strong>", ""), "</strong>", "");
        const std::string source = Trim(CutBetween(item, "<cite class=\"sn_src\">", "</cite>"));
        DeleteUpTo(item, PosExact("</cite>", item) + 5);
        const std::string ageText = Trim(CutBetween(item, "\">", "</span>"));
        // An age BingTime cannot read leaves timeText empty, and the item is skipped below.
        const std::optional<std::string> timeText = BingTime(ageText);
        DeleteUpTo(page, PosNoCase(sn, page) + 18);
        item = CutItem(page, head, sn, "");
        watch.Cut(title, url);

        if (Trim(title).empty()) continue;
        if (IsFiltered(s.filterList, title, url)) continue;
        Progress("[BINNS]"_gbk + kw + "， 新闻，处理链接："_gbk + title + ";" + url + ";" + TimeNow());
        if (!PassesMatch(s, kw, title, content)) continue;
        if (!BeginsWithHttp(url)) continue;
        DateTime time;
        if (!timeText || !ParseDateTime(*timeText, time)) continue;
        // The p1 parameter asks for results sorted by date, so the first too-old one ends the
        // engine.
        if (IsTooOld(s, time)) {
          goOn_ = false;
          return;
        }
        NewItem stored;
        stored.title = title;
        stored.bt = BareTitle(title);
        stored.dtime = time;
        stored.url = url;
        stored.source = source;
        stored.newstype = "新闻"_gbk;
        const Admission result = AdmitCandidate(db, s, variant, keyword, stored);
        if (result == Admission::Stored) {
          Progress("[BINNS]"_gbk + kw + "， 新闻，新增："_gbk + title + ";" + TimeNow());
        } else if (result == Admission::Similar) {
          goOn_ = false;   // a near duplicate: this page is finished and no further page is read
          break;
        }
      }
    } catch (const std::exception&) {
    }
  }
}
