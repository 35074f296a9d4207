#include "collector/lines/start_answer.h"

#include "collector/feeds/feed_reader.h"
#include "common/net/fetch.h"

std::string StartAnswer::PageText() const { return reached ? LinesJoinedCrLf(body) : std::string(); }

StartAnswer FetchStartAnswer(const std::string& url, const Validators& validators) {
  StartAnswer answer;
  answer.finalUrl = url;
  try {
    HttpGetResult got = XmlHttpGetAnswer(url, validators);
    answer.reached = true;
    answer.notModified = got.NotModified();
    answer.validators = {got.etag, got.lastModified};
    if (answer.notModified) return answer;
    answer.body = std::move(got.body);
    answer.contentType = std::move(got.contentType);
    if (!got.finalUrl.empty()) answer.finalUrl = std::move(got.finalUrl);
  } catch (...) {
    return answer;
  }
  answer.feed = IsFeed(answer.body);
  return answer;
}
