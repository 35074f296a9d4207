/*
 * Runs the microblog line. Each pass reads the rotation's keywords, waits when none is due, then
 * claims each due keyword and runs every enabled engine on it. For each engine, RunEngine fetches
 * up to pageCount result pages and cuts posts out of them with that engine's routine. HandlePost
 * tests each post and admits it. Results that an engine's markers could not cut reach HandlePost
 * through EnginePage's callback, after FoundPost turns them into posts. morePages_ is shared by
 * RunEngine and HandlePost: a page without a next link, or a post that is too old, ends the
 * engine's pages for the keyword.
 */
#include "collector/lines/weibo_line.h"

#include <exception>
#include <memory>
#include <stdexcept>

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
#include "common/store/claims.h"
#include "common/store/connection.h"
#include "common/text/markup.h"

namespace {

const char* const kLineName = "weibo";
// Titles keep at most 66 bytes of plain text, and bt keeps at most 120 bytes; both limits count
// bytes, not characters.
constexpr std::size_t kTitleBytes = 66;
constexpr std::size_t kBareBytes = 120;

// Strips tags and non-breaking spaces, trims, and only then cuts to kTitleBytes, so markup never
// uses up the title's length.
std::string PostTitle(const std::string& post) { return FirstBytes(Trim(StripTagsNbsp(post)), kTitleBytes); }

// An age text in one of the relative forms; any other text (or a bad number) gives no time.
std::string RelativeOrNothing(const std::string& age) {
  // AgeToTime may throw on a bad number; the catch turns that into "" like any other unusable age
  // text.
  try {
    return AgeToTime(age, true).value_or("");
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

struct TWeiboThread::Engine {
  const char* tag;            // in the progress lines
  const char* hostTag;        // news.ini [hosts]
  const char* diagnostic;     // UTF-8 source text
  int pageWaitMs;             // before each page
  int itemWaitMs;             // before each post
  bool heartbeatPerPage;      // Baidu writes the heartbeat before each page, the others once at start
  bool encodeGbk;             // the keyword as code page 936 bytes instead of UTF-8
  // Builds the result address from the encoded keyword and the 1-based page number; each engine
  // maps that number to its own paging scheme.
  std::string (*address)(const std::string& encoded, int page);
  // Cuts the page to its list and returns the first item.
  std::string (*firstItem)(PageWalk& page);
  // False when the page has no next-page link. The page is still read, but no further page is
  // fetched for this keyword.
  bool (*hasNextPage)(std::string_view page);
  // Cuts one post from the item and moves the page on; nullopt stops the page.
  std::optional<Post> (*cut)(std::string& item, PageWalk& page, const std::string& keyword);
  AdmissionVariant variant;
  bool anyKeywordTitleTest;   // same-title test across keywords when multiKey is "只采集一次"
  bool weiboTitleTest;        // Zhongsou: same title among this keyword's posts, errors ignored
  bool storeContent;          // nr = post
};

DateTime ChinaSoTime(const std::string& ts) {
  const std::string t = Trim(ts);
  if (t.empty() || t.size() > 12) throw std::invalid_argument("ts");
  long long seconds = 0;
  for (char ch : t) {
    if (ch < '0' || ch > '9') throw std::invalid_argument("ts");
    seconds = seconds * 10 + (ch - '0');
  }
  // Example: ts "86400" gives 1 + 25569 = 25570 days, which is 1970-01-02 00:00. Limiting ts to 12
  // digits keeps seconds well inside long long, and any non-digit throws.
  const double unixEpochDay = 25569;   // 1970-01-01 in days since 1899-12-30
  return DateTime{static_cast<double>(seconds) / 86400.0 + unixEpochDay};
}

namespace {

// Duplicates are set to None because HandlePost runs its own same-post and same-title tests before
// admission. Only the recent-title set and the per-row pause differ between engines.
AdmissionVariant WeiboVariant(RecentTitlesRule recent, int pauseMs) {
  AdmissionVariant v;
  v.duplicate = DuplicateRule::None;   // the same-post and same-title tests come first
  v.recent = recent;
  v.comparator = Comparator::GreaterOrEqual;
  v.pauseMsPerRow = pauseMs;
  v.errorsAbandonPage = true;
  return v;
}

// ---- Baidu microblog ------------------------------------------------------

std::string BaiduAddress(const std::string& encoded, int p) {
  // Baidu returns 100 results per page (rn=100), so page p starts at offset (p-1)*100; page 3
  // gives pn=200.
  return ServiceHost("BDWB") + "/s?wd=" + encoded + "&pn=" + std::to_string((p - 1) * 100) +
         "&rn=100&cl=2&tn=baiduwb&ie=utf-8&rtt=2";
}

std::string BaiduFirstItem(PageWalk& page) {
  // Drops everything before the result list, so the first "<li id=" found is the list's first
  // item.
  DeleteUpTo(page, PosNoCase("<ol class=\"holder\" id=\"weibo\">", page) + 20);
  return CutBetweenFrom(page, "<li id=", "</li>");
}

bool BaiduHasNext(std::string_view page) { return PosNoCase("下一页&gt;</a"_gbk, page) > 0; }

std::optional<TWeiboThread::Post> BaiduCut(std::string& item, PageWalk& page, const std::string&) {
  TWeiboThread::Post p;
  // The link comes from the face anchor's href with its quotes removed. An empty link returns
  // nullopt, which stops reading the page.
  p.link = Trim(ReplaceAll(CutBetweenFrom(item, " name=\"weibo_face\" href=", "><img"), "\"", ""));
  if (p.link.empty()) return std::nullopt;
  const std::string face = "<div class=\"weibo_face\">";
  DeleteBefore(item, face);
  // The face marker is consumed by the cut, so it is put back in front of the post text.
  p.post = face + CutBetweenFrom(item, face, "<div class=\"weibo_info\">");
  DeleteUpTo(item, PosExact("weibo_rootnick\">", item) + 10);
  p.title = PostTitle(p.post);
  p.timeText = RelativeOrNothing(CutBetweenFrom(item, "<div class=\"m\">", "&nbsp;-&nbsp;"));
  DeleteUpTo(item, PosNoCase("&nbsp;-&nbsp;", item) - 1);
  p.source = CutBetweenFrom(item, "&nbsp;-&nbsp;", "</div>");
  // Consumes the current item's closing tag on the page and cuts the next item into `item`. When
  // nothing is left, the item trims to empty and RunEngine's loop ends.
  DeleteUpTo(page, PosExact("</li>", page) + 4);
  item = CutBetweenFrom(page, "<li id=", "</li>");
  p.url = HrefOf(p.post);
  p.bt = FirstBytes(BareTitle(p.post), kBareBytes);
  return p;
}

// ---- ChinaSo microblog ------------------------------------------------------

std::string ChinaSoAddress(const std::string& encoded, int p) {
  // ChinaSo numbers its pages from 0, so page 1 of the walk asks for page=0.
  return ServiceHost("PGWB") + "/weibo/search?startTime=&endTime=&order=time&page=" + std::to_string(p - 1) +
         "&wd=" + encoded;
}

std::string ChinaSoFirstItem(PageWalk& page) {
  DeleteUpTo(page, PosExact("<ol class=\"results\">", page) + 10);
  return CutBetweenFrom(page, "<li>", "</li>");
}

bool ChinaSoHasNext(std::string_view page) { return PosExact("下一页&gt;</a"_gbk, page) > 0; }

std::optional<TWeiboThread::Post> ChinaSoCut(std::string& item, PageWalk& page, const std::string& keyword) {
  TWeiboThread::Post p;
  p.link = CutBetweenFrom(item, "<a href=\"", "\"><img");
  const std::string face = "<div class=\"weiboFace\">";
  DeleteBefore(item, face);
  p.post = face + CutBetweenFrom(item, face, "<div class=\"weiboInfo\">");
  DeleteUpTo(item, PosExact("<div class=\"weiboDetail\">", item) + 30);
  p.title = MarkWords(PostTitle(p.post), keyword);
  const std::string ts = "<div class=\"weiboTime\" ts=\"";
  DeleteBefore(item, ts);
  // ChinaSoTime throws on a missing or non-numeric ts. RunEngine catches that and abandons the
  // rest of the page, not just this post.
  p.timeText = FormatDateTimeFull(ChinaSoTime(CutBetweenFrom(item, ts, "\">")));   // throws: the page is abandoned
  p.source = StripTagsNbsp(CutBetweenFrom(item, "<span>", "</span>"));
  DeleteUpTo(page, PosExact("</li>", page) + 4);
  item = CutBetweenFrom(page, "<li>", "</li>");
  p.url = p.link;
  // Unlike Baidu, bt is taken from the keyword-marked title; BareTitle removes the marks again.
  p.bt = FirstBytes(BareTitle(p.title), kBareBytes);
  return p;
}

// ---- Zhongsou microblog ------------------------------------------------------

const char* const kZhongsouItem = "<div class=\"weibo_item clearfix\">";
const char* const kZhongsouEnd = "<div class=\"godreply_on\" blockid=\"tweet_body\" blocktype=\"0\">";
// This is kZhongsouEnd without its closing '>', so as a prefix it also matches that div when more
// attributes follow.
const char* const kZhongsouEndOpen = "<div class=\"godreply_on\" blockid=\"tweet_body\" blocktype=\"0\"";

std::string ZhongsouAddress(const std::string& encoded, int p) {
  // Zhongsou takes the page number as given, starting at 1.
  return ServiceHost("ZOSOWB") + "/wb?w=" + encoded + "&form_id=1&v=%D6%D0%CB%D1&org=&sel=&s=&so=0&b=" +
         std::to_string(p);
}

std::string ZhongsouFirstItem(PageWalk& page) {
  DeleteUpTo(page, PosExact(kZhongsouEnd, page) + 10);
  return CutBetweenFrom(page, kZhongsouItem, kZhongsouEnd);
}

bool ZhongsouHasNext(std::string_view page) { return PosExact("下一页</a>"_gbk, page) > 0; }

std::optional<TWeiboThread::Post> ZhongsouCut(std::string& item, PageWalk& page, const std::string& keyword) {
  TWeiboThread::Post p;
  DeleteBefore(item, "<p class=\"weibo_txt\">");
  p.post = Trim(CutBetweenFrom(item, "<p class=\"weibo_txt\">", "<div class=\"weibo_handle clearfix\">"));
  p.title = MarkWords(PostTitle(p.post), keyword);
  DeleteBefore(item, "<div class=\"weibo_time\">");
  p.timeText = CutBetweenFrom(item, "<div class=\"weibo_time\">", "</a></div>");
  // Only the relative forms are converted to a time. Any other time text is kept as it is and left
  // for CheckAge.
  for (const std::string& unit : {"分钟前"_gbk, "小时前"_gbk, "天前"_gbk, "秒"_gbk})
    if (Contains(p.timeText, unit)) {
      p.timeText = RelativeOrNothing(p.timeText);
      break;
    }
  DeleteBefore(item, "href=\"");
  p.link = CutBetweenFrom(item, "href=\"", "\" class=\"");
  p.source = Trim(CutBetweenFrom(item, "\"/>", "</a>"));
  // Moves past the start of the current end marker, so the following search finds the next item's
  // boundary.
  DeleteUpTo(page, PosExact(kZhongsouEndOpen, page) + 7);
  item = CutBetweenFrom(page, kZhongsouItem, kZhongsouEndOpen);
  p.url = p.link;
  p.bt = FirstBytes(BareTitle(p.title), kBareBytes);
  return p;
}

}  // namespace

// Function-local statics are built once, on first call. Baidu: no page wait, 3 ms per post, a
// heartbeat before each page, UTF-8 keyword, top-1000 recent titles with a 3 ms row pause, the
// any-keyword title test, and no stored content.
const TWeiboThread::Engine& TWeiboThread::Baidu() {
  static const Engine e{"BDWB", "BDWB", "weiboThread线程百度微博获取首条源码长度：", 0, 3, true, false,
                        BaiduAddress, BaiduFirstItem, BaiduHasNext, BaiduCut,
                        WeiboVariant(RecentTitlesRule::S4Top1000, 3), true, false, false};
  return e;
}

const TWeiboThread::Engine& TWeiboThread::ChinaSo() {
  // ChinaSo: 1 ms before each page, 3 ms per post, one heartbeat per run, UTF-8 keyword, top-5000
  // recent titles, the any-keyword title test, and post text stored as content.
  static const Engine e{"PGWB", "PGWB", "weiboThread线程盘古微博获取首条源码长度：", 1, 3, false, false,
                        ChinaSoAddress, ChinaSoFirstItem, ChinaSoHasNext, ChinaSoCut,
                        WeiboVariant(RecentTitlesRule::S4Top5000, 0), true, false, true};
  return e;
}

const TWeiboThread::Engine& TWeiboThread::Zhongsou() {
  // Zhongsou: 3 ms per page, 1 ms per post, GBK-encoded keyword, top-5000 recent titles, the
  // tolerant same-title test instead of the any-keyword test, and content stored.
  static const Engine e{"ZOSO", "ZOSOWB", "weiboThread线程中搜微博获取首条源码长度：", 3, 1, false, true,
                        ZhongsouAddress, ZhongsouFirstItem, ZhongsouHasNext, ZhongsouCut,
                        WeiboVariant(RecentTitlesRule::S4Top5000, 0), false, true, true};
  return e;
}

TWeiboThread::TWeiboThread() : LineThread(kLineName, Pane::Weibo) {}

void RegisterWeiboLine() {
  RegisterLine(kLineName, [] { return std::make_unique<TWeiboThread>(); });
}

void TWeiboThread::Execute() {
  std::unique_ptr<Connection> db;
  try {
    // If the connection cannot be opened, the thread waits a second, reports, and restarts itself
    // instead of running a pass.
    db = OpenConnection();
  } catch (const std::exception&) {
    Wait(1000);
    ReportDiagnostic("weiboThread线程打开数据链接出错：  "_gbk);
    RestartSelf();
    return;
  }
  const RotationStatements rotation = KeywordRotation(SearchLine::Weibo);
  for (int pass = 0; pass < PassCount() && !StopRequested(); ++pass) {
    const std::vector<KeywordRow> rows = ReadKeywords(*db, rotation);
    // With no rows it waits 5 s but still goes on; DueKeywords then gets an empty list.
    if (rows.empty()) Wait(5000);
    double firstDue = -1;
    const std::vector<KeywordRow> keywords = DueKeywords(rows, Settings().intervalMinutes, firstDue);
    // Nothing is due yet but a due time is known: the thread waits for it and starts a new pass.
    // If firstDue is not positive, the keyword loop simply runs over nothing.
    if (keywords.empty() && firstDue > 0) {
      WaitForDue("所有关键词"_gbk, firstDue, *db);
      continue;
    }
    if (Collector().monitoring) Progress("开始新一轮微博采集："_gbk + lastTitle_ + ";" + " " + TimeNow());
    for (const KeywordRow& k : keywords) {
      if (Halted()) break;
      const WorkClaim claim = ClaimKeyword(*db, rotation, k);
      // An unclaimed keyword is neither collected nor stamped.
      if (!claim) continue;  // another collector's
      WriteHeartbeat(*db);
      // With `weibo` off, the keyword is still stamped, so its interval keeps advancing.
      if (Settings().weibo) CollectKeyword(*db, k);
      StampKeyword(*db, rotation, k.id);
      WriteHeartbeat(*db);
    }
    if (Collector().monitoring) Progress("完成一轮微博采集："_gbk + lastTitle_ + ";" + " " + TimeNow());
    Wait(1000);
  }
  // After PassCount passes, or a stop, the connection is released before the thread restarts
  // itself.
  db.reset();
  RestartSelf();
}

void TWeiboThread::CollectKeyword(Connection& db, const KeywordRow& keyword) {
  // Engines run in the fixed order Baidu, ChinaSo, Zhongsou. The catch below keeps a failing
  // engine from ending the ones after it.
  for (const Engine* engine : {&Baidu(), &ChinaSo(), &Zhongsou()}) {
    if (!Settings().EngineOn(engine->hostTag)) continue;   // switched off alone by the user
    // Once per interval, also when a run was cut in the middle of the keyword.
    SearchOncePerInterval(db, engine->hostTag, keyword.id, Settings().intervalMinutes, [&] {
      try {
        RunEngine(db, *engine, keyword);
      } catch (const std::exception&) {
      }
    });
  }
}

void TWeiboThread::RunEngine(Connection& db, const Engine& engine, const KeywordRow& keyword) {
  const CollectorSettings& s = Settings();
  // Reset for each engine, because HandlePost or a missing next link may have cleared it during
  // the previous engine's run.
  morePages_ = true;
  Progress("["_gbk + engine.tag + "]采集关键词："_gbk + keyword.keyword + "， 微博 ;"_gbk + TimeNow());
  if (!engine.heartbeatPerPage) WriteHeartbeat(db);
  const std::string q = QueryKeyword(keyword.keyword, s.matchMode, false, true);
  const std::string encoded = engine.encodeGbk ? EncodeGbk(q) : EncodeUtf8(q);
  for (int p = 1; p <= s.pageCount; ++p) {
    if (engine.pageWaitMs > 0) Wait(engine.pageWaitMs);
    if (engine.heartbeatPerPage) WriteHeartbeat(db);
    // Checked after the wait and heartbeat, so a stop or an end of pages is noticed before the
    // next fetch.
    if (Halted() || !morePages_) return;
    const std::string address = engine.address(encoded, p);
    PageWalk page(FetchPage(address));
    EnginePage watch(db, *this, engine.hostTag, page, address, keyword.keyword,
                     [&](const FeedEntry& e) { HandlePost(db, engine, keyword, FoundPost(e, keyword.keyword)); });
    std::string item = engine.firstItem(page);
    if (!engine.hasNextPage(page)) morePages_ = false;   // this page is still read
    ReportDiagnostic(Utf8ToGbk(engine.diagnostic) + std::to_string(item.size()) + "  ");
    // An empty first item ends this engine for the keyword, not just this page.
    if (Trim(item).empty()) return;
    try {
      while (!Trim(item).empty()) {
        Wait(engine.itemWaitMs);
        if (Halted()) return;
        std::optional<Post> post = engine.cut(item, page, keyword.keyword);
        if (!post) break;
        // Addresses on the result page may be relative; they are resolved against the page's own
        // address.
        post->link = ResultAddress(post->link, address);
        post->url = ResultAddress(post->url, address);
        watch.Cut(post->title, post->url);
        // EndPage comes only from a too-old post, which has also cleared morePages_, so the next
        // page check returns.
        if (HandlePost(db, engine, keyword, *post) == Next::EndPage) break;
      }
    } catch (const std::exception&) {
      // the rest of this page is abandoned
    }
  }
}

TWeiboThread::Post TWeiboThread::FoundPost(const FeedEntry& e, const std::string& keyword) {
  Post p;
  p.link = p.url = e.link;
  // The post text joins title and summary with a space; without a summary it is just the title.
  p.post = e.summary.empty() ? e.title : e.title + " " + e.summary;
  p.title = MarkWords(FirstBytes(e.title, kTitleBytes), keyword);
  p.bt = FirstBytes(BareTitle(p.title), kBareBytes);
  p.timeText = FormatDateTimeFull(e.published.value_or(Now()));   // a post without a date takes the time it was found
  return p;
}

TWeiboThread::Next TWeiboThread::HandlePost(Connection& db, const Engine& engine, const KeywordRow& keyword,
                                            const Post& post) {
  const CollectorSettings& s = Settings();
  const std::string& kw = keyword.keyword;
  const std::string tag = "["_gbk + engine.tag + "]";
  // Posts with a blank title are skipped before lastTitle_ or progress is touched.
  if (Trim(post.title).empty()) return Next::Item;
  lastTitle_ = post.title;
  Progress(tag + kw + "， 微博，处理贴子："_gbk + post.title + ";" + TimeNow());
  if (IsFiltered(s.filterList, post.post, "")) return Next::Item;
  DateTime time;
  const Age age = CheckAge(s, post.timeText, time);
  if (age == Age::Unparsed) return Next::Item;
  // A post older than the allowed age ends this page and, through morePages_, all later pages for
  // the keyword.
  if (age == Age::TooOld) {
    morePages_ = false;
    return Next::EndPage;
  }
  // The same-post and same-title tests and the store are one step.
  std::unique_ptr<ItemStep> step;
  try {
    // If the step cannot be made for these four keys, the post is skipped.
    step = std::make_unique<ItemStep>(db, std::vector<std::string>{post.link, post.url, BareTitle(post.title), post.bt});
  } catch (const std::exception&) {
    return Next::Item;
  }
  try {
    // A post already stored for this keyword with the same link and time is skipped. Errors here
    // count as "not found".
    if (AnyRow(db, SamePostStatement(kw, post.link, time))) return Next::Item;
  } catch (const std::exception&) {
    // an error in the same-post test is ignored
  }
  const std::string sameTitle =
      SameTitleStatement(engine.anyKeywordTitleTest && s.multiKey == "只采集一次"_gbk, engine.weiboTitleTest, kw, post.title);
  // Only for Zhongsou are same-title errors ignored. For the other engines the error reaches
  // RunEngine's catch and the rest of the page is dropped.
  if (engine.weiboTitleTest) {
    try {
      if (AnyRow(db, sameTitle)) return Next::Item;
    } catch (const std::exception&) {
    }
  } else if (AnyRow(db, sameTitle)) {
    return Next::Item;
  }
  NewItem item;
  item.title = post.title;
  item.bt = post.bt;
  item.dtime = time;
  item.nrzy = post.post;
  item.url = post.url;
  item.source = post.source;
  item.newstype = "微博"_gbk;
  if (engine.storeContent) item.nr = post.post;
  if (AdmitCandidate(db, s, engine.variant, keyword, item) == Admission::Stored)
    Progress(tag + kw + "， 微博，新增："_gbk + post.title + ";" + TimeNow());
  // The result is Item whether or not admission stored the post, so the walk goes on.
  return Next::Item;
}
