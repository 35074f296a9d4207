#include "collector/search/search_answer.h"

#include <exception>

#include "collector/search/search_results.h"
#include "common/core/gbk.h"
#include "common/net/charset.h"
#include "common/net/fetch.h"

SearchAnswer ReadSearchAnswer(std::string_view body, std::string_view contentType, const std::string& url) {
  SearchAnswer answer;
  answer.answered = true;
  if (IsFeed(body)) {
    answer.feed = true;
    if (auto entries = ReadFeed(body, contentType, url))
      answer.results = std::move(*entries);
    else
      answer.failure = "订阅源无法读取"_gbk;
    return answer;
  }
  const std::string page = BodyToGbk(body, DeclaredCharset(contentType, body));
  answer.results = ReadResultList(page, url);
  return answer;
}

SearchAnswer FetchSearchAnswer(const std::string& url, const Validators& validators) {
  HttpGetResult got;
  try {
    got = XmlHttpGetAnswer(url, validators);
  } catch (const std::exception& e) {
    SearchAnswer failed;
    failed.failure = e.what();
    return failed;
  }
  SearchAnswer answer;
  if (got.NotModified()) {
    answer.answered = true;
    answer.notModified = true;
  } else {
    answer = ReadSearchAnswer(got.body, got.contentType, got.finalUrl.empty() ? url : got.finalUrl);
  }
  answer.validators = {got.etag, got.lastModified};
  return answer;
}
