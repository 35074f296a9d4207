#pragma once
// The forum search line ("bbsthread", pane "主采集二线"): Tianya forum search by
// time and by relevance and Zhongsou forum search when `bbs` is on, Baidu Tieba
// when `tieba` is on, Bing news when `news` is on. Its comparator keeps an exact
// similarity tie; database errors during admission abandon the rest of the page.
#include <string>

#include "collector/admission/admission.h"
#include "collector/feeds/feed_reader.h"
#include "collector/lines/line_thread.h"

class TBBSThread : public LineThread {
 public:
  TBBSThread();
  void Execute() override;

  // One pass set: its own connection, up to 100 passes over the keywords.
  void RunPassSet();
  // The five engines for one keyword, as the settings snapshot enables them.
  void CollectKeyword(Connection& db, const KeywordRow& keyword);

  // Tianya newest first (byTime) or by relevance: one routine, two descriptions.
  void EngineTianya(Connection& db, const KeywordRow& keyword, bool byTime);
  void EngineTieba(Connection& db, const KeywordRow& keyword);
  void EngineZhongsou(Connection& db, const KeywordRow& keyword);
  void EngineBing(Connection& db, const KeywordRow& keyword);

 private:
  // How an engine stores the results read without its markers.
  struct Found {
    const char* tag;
    std::string newstype;
    std::string source;
    const AdmissionVariant* variant;
  };
  void OfferFound(Connection& db, const KeywordRow& keyword, const Found& how, const FeedEntry& e);

  bool goOn_ = true;
};

// The time a Bing age text stands for ("3小时前", "2天前", "30秒前", "2014/5/6");
// nullopt for any other form (the candidate then has no time and is skipped).
std::optional<std::string> BingTime(const std::string& age);
