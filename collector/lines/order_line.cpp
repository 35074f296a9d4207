/*
 * Collects subscribed pages. TOrderThread runs passes that list the enabled subscriptions oldest
 * first, skip those still inside their interval, claim each due one, crawl it through
 * SubscriptionCrawl and stamp its cjdt with the current time. SubscriptionCrawl::Crawl sends a
 * conditional request with the stored validators and stops on a 304. It reads the answer as a feed
 * when it is one; otherwise it crawls the page, its frames and its links. Every item found ends in
 * AdmitSubscriptionItem, which writes a blogstab row keyed by the subscription id unless the title
 * or url is stored already.
 */
#include "collector/lines/order_line.h"

#include <exception>
#include <memory>
#include <optional>

#include "collector/admission/admission.h"
#include "collector/crawl/crawl_addresses.h"
#include "collector/crawl/crawl_article.h"
#include "collector/crawl/crawl_fetch.h"
#include "collector/crawl/crawl_item_time.h"
#include "collector/crawl/crawl_links.h"
#include "collector/app/server_log.h"
#include "collector/feeds/feed_reader.h"
#include "collector/lines/answer_basis.h"
#include "collector/lines/collect_interval.h"
#include "collector/lines/source_validators.h"
#include "common/text/display_width.h"
#include "common/text/page_text.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/platform/pacing.h"
#include "common/store/claims.h"
#include "common/store/connection.h"
#include "common/store/new_items_notice.h"

namespace {

// Links whose title is narrower than this, as measured by DisplayWidth, are skipped.
constexpr int kMinTitleWidth = 7;

std::string TimeNow() { return FormatTime(Now()); }

}  // namespace

std::vector<SubscribedPage> EnabledSubscriptions(Connection& db) {
  std::vector<SubscribedPage> rows;
  // Oldest cjdt first, so the page collected longest ago comes first in a pass.
  Recordset rs = db.Open("select * from vworderpage  where isvalid=true order by cjdt  ");
  for (; !rs.Eof(); rs.Next()) {
    SubscribedPage p;
    p.id = rs["id"].AsInt();
    p.webname = rs["webname"].AsString();
    p.website = rs["website"].AsString();
    p.cjfs = rs["cjfs"].AsString();
    p.cjdt = rs["cjdt"].AsDateTime();
    rows.push_back(std::move(p));
  }
  return rows;
}

SubscriptionCrawl::SubscriptionCrawl(Connection& db, const CollectorSettings& settings, Halted halted,
                                     Progress progress)
    : db_(db), settings_(settings), halted_(std::move(halted)), progress_(std::move(progress)) {}

void SubscriptionCrawl::Crawl(const SubscribedPage& page) {
  // visited_ is cleared for each subscribed page, so a link shared by two subscriptions is handled
  // for each. mode_ chooses how HandleLink admits links.
  visited_.Clear();
  mode_ = page.cjfs;
  try {
    if (page.website.empty()) return;
    std::string basis;
    try {
      basis = AnswerBasis(settings_, {page.webname, page.website, page.cjfs, EnabledKeywordsText(db_)});
    } catch (const std::exception&) {
      // unknown: the request goes without validators
    }
    const Validators sent = ValidatorsToSend(db_, "orderpage", page.id, basis);
    const StartAnswer first = FetchStartAnswer(page.website, sent);
    // Validators are kept only when the server was reached, so a failed request leaves the stored
    // ones as they were.
    if (first.reached) KeepValidators(db_, "orderpage", page.id, sent, first.validators, first.notModified, basis);
    if (first.notModified) {
      if (progress_) progress_("订阅网页"_gbk + page.webname + "没有更新（HTTP 304），不必读取 "_gbk + TimeNow());
      return;
    }
    if (first.feed) {
      ReadSubscriptionFeed(first, page);
      return;
    }
    const std::string text = first.PageText();
    // The start answer's text is handed down, so the page is not fetched a second time.
    CrawlSubscribedPage(page.website, page.webname, false, 0, page.id, &text);
  } catch (const std::exception&) {
  }
}

void SubscriptionCrawl::ReadSubscriptionFeed(const StartAnswer& answer, const SubscribedPage& page) {
  visited_.Add(answer.finalUrl);
  const std::optional<std::vector<FeedEntry>> entries = ReadFeed(answer.body, answer.contentType, answer.finalUrl);
  if (!entries) {
    ServerLog("订阅网页"_gbk + page.webname + "的RSS订阅源无法读取："_gbk + page.website + "  ");
    return;
  }
  for (const FeedEntry& entry : *entries) {
    Pause(1);
    // halted_ may be empty; in that case the loop ends only when the entries run out.
    if (halted_ && halted_()) break;
    if (progress_)
      progress_("开始处理订阅网页："_gbk + page.webname + ";文章标题："_gbk + entry.title + " " + TimeNow());
    if (!entry.published) continue;  // a subscription item needs its date
    try {
      // The entry date is formatted here and read back by CrawledItemTime in
      // AdmitSubscriptionItem.
      AdmitSubscriptionItem(Trim(entry.title), entry.link, FormatDateTimeFull(*entry.published), page.id,
                            page.webname);
    } catch (const std::exception&) {
      // this entry only
    }
  }
}

void SubscriptionCrawl::CrawlSubscribedPage(const std::string& url, const std::string& pageName, bool isFrame,
                                            int level, int pageId, const std::string* firstAnswer) {
  if (url.empty()) return;
  const std::optional<SourcePage> page = firstAnswer ? FetchSourcePageFrom(url, *firstAnswer) : FetchSourcePage(url);
  if (!page) return;
  visited_.Add(page->finalUrl);
  if (page->body.empty()) return;

  // Frames are followed only from the start page. Frame crawls pass isFrame=true, so a frame
  // inside a frame is not followed.
  if (!isFrame && level == 0) {
    try {
      for (const std::string& frame : FrameLinks(BaseDirectory(page->linkBase), page->body))
        CrawlSubscribedPage(frame, pageName, true, 0, pageId);
    } catch (const std::exception&) {
      // ends the frame handling only
    }
  }

  const PageLinks found = ExtractLinks(page->body, page->linkBase);
  // links and titles run in parallel: index i gives a link and its title.
  for (std::size_t i = 0; i < found.links.size(); ++i) {
    Pause(1);
    if (halted_ && halted_()) break;
    if (progress_)
      progress_("开始处理订阅网页："_gbk + pageName + ";文章标题："_gbk + found.titles[i] + " " + TimeNow());
    try {
      HandleLink(found.links[i], found.titles[i], pageName, pageId);
    } catch (const std::exception&) {
      // this link only
    }
  }
}

void SubscriptionCrawl::HandleLink(const std::string& link, const std::string& title, const std::string& pageName,
                                   int pageId) {
  // Marked visited before the title and duplicate checks, so a rejected link is not tested again
  // for this subscription.
  if (visited_.Contains(link) || !IsPageLink(link)) return;
  visited_.Add(link);
  if (!NotInSubscriptionItems(link) || DisplayWidth(title) < kMinTitleWidth) return;
  // In 快速采集 mode the link is fetched and admitted only as an article with a date. In any other
  // mode it is admitted unfetched, with the current time as its date.
  if (mode_ == "快速采集"_gbk) {
    const std::optional<SourcePage> page = FetchSourcePage(link);
    if (!page) return;
    const Article article = FindArticle(title, page->body, SubscriptionArticleRules(), page->stated);
    if (article.isArticle && !article.date.empty()) AdmitSubscriptionItem(title, link, article.date, pageId, pageName);
  } else {
    AdmitSubscriptionItem(title, link, FormatDateTimeFull(Now()), pageId, pageName);
  }
}

bool SubscriptionCrawl::NotInSubscriptionItems(const std::string& link) {
  return !AnyRow(db_, "select 1 from blogstab where url=" + Q(link));
}

void SubscriptionCrawl::AdmitSubscriptionItem(const std::string& title, const std::string& link,
                                              const std::string& date, int pageId, const std::string& pageName) {
  if (IsFiltered(settings_.filterList, title, link)) return;
  if (Trim(title).empty() || Trim(link).empty()) return;
  const std::optional<DateTime> when = CrawledItemTime(settings_, date);
  // When CrawledItemTime gives no time, the item is dropped.
  if (!when) return;
  std::unique_ptr<ItemStep> step;
  bool stored;
  try {
    step = std::make_unique<ItemStep>(db_, std::vector<std::string>{link, title});
    // A row with the same title or the same url counts as stored.
    stored = AnyRow(db_, "select keyid,title,dtime,url,source,cjdate from blogstab where title=" + Q(title) +
                             " or url=" + Q(link));
  } catch (const std::exception&) {
    return;
  }
  // The heartbeat is written for each candidate that gets this far, even one already stored.
  WriteHeartbeat(db_);
  if (stored) return;
  try {
    // The where 1=2 query opens blogstab with no rows, only so that one can be appended.
    Recordset rs = db_.Open("select * from blogstab where 1=2");
    rs.Append();
    rs.Set("keyid", pageId);
    rs.Set("title", title);
    rs.Set("dtime", *when);
    rs.Set("url", link);
    rs.Set("source", pageName);
    rs.Set("cjdate", Now().DateOnly());
    rs.Post();
    AnnounceNewItem(db_);
  } catch (const std::exception&) {
    // the item is lost, as any failed post
  }
}

TOrderThread::TOrderThread() : LineThread("orderthread", Pane::Order) {}

void TOrderThread::Execute() {
  std::unique_ptr<Connection> db;
  try {
    // A failed open leaves db empty. The passes still run, each waiting a second, before the line
    // hands over.
    db = OpenConnection();
  } catch (const std::exception&) {
    Wait(5000);
  }
  std::optional<SubscriptionCrawl> crawl;
  if (db)
    crawl.emplace(*db, Settings(), [this] { return Halted(); }, [this](const std::string& line) { Progress(line); });
  for (int pass = 0; pass < PassCount() && !StopRequested(); ++pass) {
    double firstDue = -1;  // seconds until the first page inside its interval is due
    bool crawled = false;
    try {
      if (db) {
        WriteHeartbeat(*db);
        const std::vector<SubscribedPage> pages = EnabledSubscriptions(*db);
        Progress("开始新一轮订阅网页采集  "_gbk + TimeNow());
        for (const SubscribedPage& page : pages) {
          const double due = SecondsUntilDue(page.cjdt, Settings().intervalMinutes, page.website);
          if (due > 0) {
            // firstDue keeps the smallest wait: pages due in 120 and 30 seconds give 30.
            if (firstDue < 0 || due < firstDue) firstDue = due;
            continue;
          }
          const WorkClaim claim(*db, Rotation::SubscribedPages, page.id, page.cjdt);
          if (!claim) {
            Progress("订阅网页"_gbk + page.webname + "正由另一采集程序采集  "_gbk + TimeNow());
            continue;
          }
          crawled = true;
          WriteHeartbeat(*db);
          Progress("开始采集订阅网页："_gbk + page.webname + ";采集方式："_gbk + page.cjfs + " " + TimeNow());
          // Checked after the claim and its progress line, so a claimed page is left uncrawled and
          // its cjdt unchanged when the line halts.
          if (Halted()) break;
          crawl->Crawl(page);
          try {
            // Stamped after the crawl whatever it found, since Crawl drops its own errors.
            db->Execute("update orderpage set cjdt=#" + FormatDateTimeFull(Now()) + "# where id=" +
                        std::to_string(page.id));
          } catch (const std::exception&) {
          }
        }
      }
    } catch (const std::exception&) {
      // the pass is skipped
    }
    // The line sleeps until the first pending page only when nothing was crawled; otherwise the
    // next pass follows after a second.
    if (db && !crawled && firstDue > 0) {
      WaitForDue("所有订阅网页"_gbk, firstDue, *db);
    } else {
      Wait(1000);
    }
  }
  Progress("完成一轮订阅网页采集  "_gbk + TimeNow());
  // crawl holds a reference to *db, so it is dropped before the connection.
  crawl.reset();
  db.reset();
  RestartSelf();
}

void RegisterOrderLine() {
  RegisterLine("orderthread", [] { return std::make_unique<TOrderThread>(); });
}
