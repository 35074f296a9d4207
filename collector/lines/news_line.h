#pragma once
// The news and blog search line ("downloadthread", pane "主采集一线"): for every
// keyword it reads the result pages of four news searches (360, Baidu, ChinaSo,
// Soubao) when `news` is on and two blog searches (Sina blog, Sogou web search
// limited to blog sites) when `blog` is on, and offers each result to admission.
#include <string>

#include "collector/admission/admission.h"
#include "collector/feeds/feed_reader.h"
#include "collector/lines/line_thread.h"

class TDownLoadThread : public LineThread {
 public:
  TDownLoadThread();
  void Execute() override;

  // All six engines for one keyword (the settings snapshot decides which run).
  void CollectKeyword(Connection& db, const KeywordRow& keyword);

  // The engines; each reads its pages for the keyword.
  void Engine360(Connection& db, const KeywordRow& keyword);
  void EngineBaidu(Connection& db, const KeywordRow& keyword);
  void EngineChinaSo(Connection& db, const KeywordRow& keyword);
  void EngineSoubao(Connection& db, const KeywordRow& keyword);
  void EngineSinaBlog(Connection& db, const KeywordRow& keyword);
  void EngineSogouBlog(Connection& db, const KeywordRow& keyword);

  // The fresh flag: cleared by an engine that meets a result older than `days`.
  bool Fresh() const { return fresh_; }

 private:
  struct Candidate;
  struct Engine;
  // Filter, progress line, scope and exact words.
  bool Screen(const Engine& engine, const KeywordRow& keyword, const Candidate& c);
  // Time, duplicates, similar titles, store, progress line.
  void Store(Connection& db, const Engine& engine, const KeywordRow& keyword, Candidate& c);
  void Offer(Connection& db, const Engine& engine, const KeywordRow& keyword, Candidate& c);
  // A result of the generic reading of a page the engine's markers could not cut.
  void OfferFound(Connection& db, const Engine& engine, const KeywordRow& keyword, const FeedEntry& e);

  bool fresh_ = true;
};

// The fixed interV value of the Sogou request (188 characters).
const std::string& SogouInterV();
// The sites whose Sogou results count as blogs.
const std::string& SogouBlogSites();
