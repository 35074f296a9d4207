#include "collector/lines/search_line.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "collector/admission/keyword_walk.h"
#include "collector/lines/collect_interval.h"
#include "collector/lines/engine_fetch.h"
#include "collector/lines/search_validators.h"
#include "common/core/gbk.h"
#include "common/store/claims.h"
#include "common/store/connection.h"

namespace {

const char* const kLineName = "searchthread";

std::string Tag(const SearchSource& source) { return "[" + source.webname + "]"; }

}  // namespace

TSearchThread::TSearchThread() : LineThread(kLineName, Pane::Search) {}

void RegisterSearchLine() {
  RegisterLine(kLineName, [] { return std::make_unique<TSearchThread>(); });
}

void TSearchThread::Execute() {
  if (Collector().monitoring) Progress("进入搜索源采集:"_gbk + TimeNow());
  std::unique_ptr<Connection> db;
  try {
    db = OpenConnection();
  } catch (const std::exception&) {
    ReportDiagnostic("线程searchThread打开数据库出错　  "_gbk);
    Wait(1000);
    RestartSelf();
    return;
  }
  WriteHeartbeat(*db);
  const RotationStatements rotation = KeywordRotation(SearchLine::News);
  for (int pass = 0; pass < PassCount() && !StopRequested(); ++pass) {
    const std::vector<SearchSource> enabled = EnabledSearchSources(*db);
    const std::vector<KeywordRow> keywords = ReadKeywords(*db, rotation);
    if (enabled.empty() || keywords.empty()) {
      Progress("没有启用的搜索源或适用的关键词  "_gbk + TimeNow());
      Wait(5000);
      continue;
    }
    // A source is asked for all keywords of a pass at most once per interval.
    // It is this collector's for the pass unless another collector has it.
    std::vector<SearchSource> sources;
    std::vector<WorkClaim> claims;
    double firstDue = -1;
    for (const SearchSource& source : enabled) {
      const double due = SecondsUntilDue(source.cjdt, Settings().intervalMinutes, source.searchurl);
      if (due > 0) {
        if (firstDue < 0 || due < firstDue) firstDue = due;
      } else if (WorkClaim claim(*db, Rotation::SearchSources, source.id, source.cjdt); claim) {
        claims.push_back(std::move(claim));
        sources.push_back(source);
      } else {
        Progress(Tag(source) + "正由另一采集程序采集  "_gbk + TimeNow());
      }
    }
    if (sources.empty() && firstDue < 0) {  // every due source is another collector's
      Wait(5000);
      continue;
    }
    if (sources.empty()) {
      WaitForDue("所有搜索源"_gbk, firstDue, *db);
      continue;
    }
    Wait(5000);
    for (const KeywordRow& k : keywords) {
      if (Halted()) break;
      WriteHeartbeat(*db);
      CollectKeyword(*db, sources, k);
      Progress("完成采集关键词："_gbk + k.keyword + " ;" + TimeNow());
    }
    Wait(5000);
  }
  db.reset();
  RestartSelf();
}

void TSearchThread::CollectKeyword(Connection& db, const std::vector<SearchSource>& sources, const KeywordRow& keyword) {
  for (const SearchSource& source : sources) {
    if (Halted()) return;
    try {
      SearchSourceFor(db, source, keyword);
    } catch (const std::exception&) {
      // this source for this keyword only
    }
    StampSearchSource(db, source.id);
  }
}

void TSearchThread::SearchSourceFor(Connection& db, const SearchSource& source, const KeywordRow& keyword) {
  const CollectorSettings& s = Settings();
  const std::string q = QueryKeyword(keyword.keyword, s.matchMode);
  if (q.empty()) return;
  const int pages = HasPagePlaceholder(source.searchurl) ? std::max(1, s.pageCount) : 1;
  const std::string basis = SearchAnswerBasis(s, source, keyword);
  std::string firstLink;
  for (int p = 1; p <= pages; ++p) {
    if (Halted()) return;
    Wait(5000);
    const std::string url = SearchAddress(source, q, p);
    Progress(Tag(source) + "采集关键词："_gbk + keyword.keyword + "，第"_gbk + std::to_string(p) + "页，"_gbk + url + "," +
             TimeNow());
    const Validators sent = SearchValidatorsToSend(db, source.id, url, basis);
    const SearchAnswer answer = FetchSearchAnswer(url, sent);
    if (!answer.answered || !answer.failure.empty()) {
      Progress(Tag(source) + "没有正常应答:"_gbk + answer.failure + " " + TimeNow());
      ReportDiagnostic("searchThread线程搜索源"_gbk + source.webname + "没有正常应答:"_gbk + answer.failure + "  ");
      return;
    }
    KeepSearchValidators(db, source.id, keyword.id, url, basis, answer.validators, answer.notModified);
    // The results of last time: nothing new on this page, nor on the pages after it.
    if (answer.notModified) {
      Progress(Tag(source) + keyword.keyword + "，第"_gbk + std::to_string(p) + "页没有更新（HTTP 304），不必读取 "_gbk +
               TimeNow());
      return;
    }
    Progress(Tag(source) + (answer.feed ? "订阅源结果数:"_gbk : "网页结果数:"_gbk) +
             std::to_string(answer.results.size()) + " " + TimeNow());
    // Nothing, or the same first result again: the service has no further page.
    if (answer.results.empty() || answer.results.front().link == firstLink) return;
    firstLink = answer.results.front().link;
    const int stored = AdmitSearchResults(db, s, source, keyword, answer.results);
    Progress(Tag(source) + keyword.keyword + "(" + s.matchMode + ")," + source.newstype + "，新增："_gbk +
             std::to_string(stored) + "条;"_gbk + TimeNow());
    bool allOld = true;
    for (const FeedEntry& e : answer.results) allOld = allOld && e.published && IsTooOld(s, *e.published);
    if (allOld) return;
  }
}
