#pragma once
// The user-defined source line ("webthread", pane "自定义信息源采集"): crawls the
// sites of websource, least recently crawled first, to the depth each source asks
// for, and stores every article whose title or text matches a keyword assigned to
// the source's group.
#include <functional>
#include <string>
#include <vector>

#include "collector/admission/collector_settings.h"
#include "common/core/datetime.h"
#include "collector/crawl/crawl_visited.h"
#include "collector/lines/line_thread.h"
#include "collector/lines/start_answer.h"

class Connection;

// The fields of a websource row the crawl uses.
struct WebSource {
  int id = 0;
  std::string webname;    // stored as the item's source
  std::string website;    // start address
  std::string newstype;   // stored as the item's newstype
  int idepth = 0;         // 0 极速采集, 1 快速采集, 2 深度采集
  std::string groupname;
  bool isfeed = false;    // the start address was a feed when last read
  DateTime cjdt{};        // its last collection (day 0: never)
};

// The crawl of the sources of one run. Per source it keeps the domain key, the page
// counter (at most 1,201 list-page requests) and the visited list.
class SourceCrawl {
 public:
  using Halted = std::function<bool()>;
  using Progress = std::function<void(const std::string&)>;

  SourceCrawl(Connection& db, const CollectorSettings& settings, Halted halted, Progress progress);

  // Takes the source: resets the page counter and visited list, sets the domain key,
  // depth and label.
  void Begin(const WebSource& source);
  // Reads the current source from its start address (errors end the reading of the
  // source): a feed's entries are admitted as they are, any other page is crawled.
  void CrawlStart();
  // Begin, then CrawlStart. Does not stamp cjdt.
  void Crawl(const WebSource& source);
  // Reads one list page and handles its links; `level` counts list-page levels already
  // entered. `examined` is set when the caller has just put the address on the visited
  // list while examining it as a link. `firstAnswer`, when given, is the answer of the
  // page's first request, already made.
  void CrawlPage(const std::string& url, bool isFrame, int level, bool examined = false,
                 const std::string* firstAnswer = nullptr);
  // The keyword tests and storage of one article (or, at depth 0, one link).
  void AdmitSourceItem(const std::string& title, const std::string& link, const std::string& content,
                       const std::string& date);

  int PageCounter() const { return pageCounter_; }
  const VisitedList& Visited() const { return visited_; }
  const std::string& DomainKeyText() const { return domainKey_; }
  const std::string& Label() const { return label_; }

 private:
  void HandleLink(const std::string& link, const std::string& title, int level);
  // Reads a feed the start address answered with and admits its entries.
  void ReadSourceFeed(const StartAnswer& answer);
  // Records in websource whether the start address is a feed, when that changed.
  void NoteFeed(bool feed);
  // The basis the source's answer is read on (answer_basis.h); "" when unknown.
  std::string SourceBasis() const;
  void Log(const std::string& line) const;
  std::string Prefix() const { return source_.webname + label_; }

  Connection& db_;
  const CollectorSettings& settings_;
  Halted halted_;
  Progress progress_;

  WebSource source_;
  std::string domainKey_;    // lower case
  std::string label_;        // the depth label; kept when a source has an unknown depth
  int pageCounter_ = 0;
  VisitedList visited_;
};

// The log label of a depth ("(极速采集)", "(快速采集)", "(深度采集)"), or "" for others.
std::string DepthLabel(int depth);
// "select * from websource where isvalid=true order by cjdt", read into rows ({} on error).
std::vector<WebSource> EnabledSources(Connection& db);

class TWebThread : public LineThread {
 public:
  TWebThread();
  void Execute() override;
};

// Adds "webthread" to the line registry.
void RegisterWebLine();
