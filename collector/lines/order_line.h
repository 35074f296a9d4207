#pragma once
// The subscribed page line ("orderthread", pane "订阅网页采集"): reads each subscribed
// page (and its frames), least recently read first, and stores every new article
// link on it in blogstab, without any keyword test.
#include <functional>
#include <string>
#include <vector>

#include "collector/admission/collector_settings.h"
#include "common/core/datetime.h"
#include "collector/crawl/crawl_visited.h"
#include "collector/lines/line_thread.h"
#include "collector/lines/start_answer.h"

class Connection;

// The fields of a vworderpage row the line uses.
struct SubscribedPage {
  int id = 0;
  std::string webname;
  std::string website;
  std::string cjfs;   // "快速采集": fetch each link, store dated articles; anything else: store every link now
  DateTime cjdt{};    // its last collection (day 0: never)
};

class SubscriptionCrawl {
 public:
  using Halted = std::function<bool()>;
  using Progress = std::function<void(const std::string&)>;

  SubscriptionCrawl(Connection& db, const CollectorSettings& settings, Halted halted, Progress progress);

  // Empties the visited list, takes the page's mode and reads the page: a feed's dated
  // entries are offered as they are, any other page is crawled for its links.
  void Crawl(const SubscribedPage& page);
  // Reads one subscribed page (or one of its frames, `isFrame`) and offers its links.
  // `firstAnswer`, when given, is the answer of the page's first request, already made.
  void CrawlSubscribedPage(const std::string& url, const std::string& pageName, bool isFrame, int level, int pageId,
                           const std::string* firstAnswer = nullptr);
  // True when no blogstab row has this address.
  bool NotInSubscriptionItems(const std::string& link);
  // Stores the item unless filtered, undated, too old or already stored (same title or address).
  void AdmitSubscriptionItem(const std::string& title, const std::string& link, const std::string& date, int pageId,
                             const std::string& pageName);

  const VisitedList& Visited() const { return visited_; }

 private:
  void HandleLink(const std::string& link, const std::string& title, const std::string& pageName, int pageId);
  // Offers the entries of a feed the page's address answered with; undated ones are not stored.
  void ReadSubscriptionFeed(const StartAnswer& answer, const SubscribedPage& page);

  Connection& db_;
  const CollectorSettings& settings_;
  Halted halted_;
  Progress progress_;
  std::string mode_;
  VisitedList visited_;
};

// "select * from vworderpage  where isvalid=true order by cjdt  ", read into rows. Throws StoreError.
std::vector<SubscribedPage> EnabledSubscriptions(Connection& db);

class TOrderThread : public LineThread {
 public:
  TOrderThread();
  void Execute() override;
};

// Adds "orderthread" to the line registry.
void RegisterOrderLine();
