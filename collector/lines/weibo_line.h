#pragma once
// The microblog line ("weibo", pane "微博主采集"), started only when `weibo` is on:
// Baidu, ChinaSo and Zhongsou microblog searches. The three engines share one page
// walk and one admission of posts; each is a description (address, markers, wait
// times, recent-title set) plus the routine that cuts one post from its result item.
#include <optional>
#include <string>

#include "collector/admission/admission.h"
#include "collector/feeds/feed_reader.h"
#include "collector/lines/line_thread.h"

class TWeiboThread : public LineThread {
 public:
  TWeiboThread();
  void Execute() override;

  // The three engines for one keyword.
  void CollectKeyword(Connection& db, const KeywordRow& keyword);

  // One post as an engine cuts it.
  struct Post {
    std::string link;       // the address of the same-post test
    std::string post;       // the post text with its markup
    std::string title;      // the first 66 bytes of its plain text
    std::string bt;         // the first 120 bytes without the marks
    std::string url;        // the stored address
    std::string timeText;   // "" when the page gave no usable time
    std::string source;
  };
  struct Engine;
  static const Engine& Baidu();
  static const Engine& ChinaSo();
  static const Engine& Zhongsou();
  void RunEngine(Connection& db, const Engine& engine, const KeywordRow& keyword);

  const std::string& LastTitle() const { return lastTitle_; }

 private:
  enum class Next { Item, EndPage };
  Next HandlePost(Connection& db, const Engine& engine, const KeywordRow& keyword, const Post& post);
  // A result of the generic reading of a page the engine's markers could not cut, as a post.
  static Post FoundPost(const FeedEntry& e, const std::string& keyword);

  bool morePages_ = true;
  std::string lastTitle_;
};

// ChinaSo's ts value (seconds since 1970-01-01 00:00:00) taken as local time with no
// time-zone shift. Throws std::invalid_argument when it is not a whole number.
DateTime ChinaSoTime(const std::string& ts);
