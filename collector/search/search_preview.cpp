#include "collector/search/search_preview.h"

#include <exception>

#include "collector/admission/admission.h"
#include "collector/admission/collector_settings.h"
#include "collector/admission/keyword_walk.h"
#include "collector/search/search_admission.h"
#include "common/core/datetime.h"
#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/store/store_place.h"

namespace {

// Everything done on the connection while it lives is undone when it ends.
class UndoneAtEnd {
 public:
  // A server takes a savepoint only inside a transaction (the file opens one with it):
  // there the preview runs in a transaction of its own that is rolled back at the end.
  explicit UndoneAtEnd(Connection& db) : db_(db), own_(db.Place().SavepointNeedsTransaction()) {
    if (own_) db_.BeginTransaction();
    db_.Execute("savepoint search_preview");
  }
  ~UndoneAtEnd() {
    try {
      db_.Execute("rollback to search_preview");
      db_.Execute("release search_preview");
      if (own_) db_.RollbackTransaction();
    } catch (const std::exception&) {
    }
  }
  UndoneAtEnd(const UndoneAtEnd&) = delete;
  UndoneAtEnd& operator=(const UndoneAtEnd&) = delete;

 private:
  Connection& db_;
  bool own_;
};

CollectorSettings SettingsOf(Connection& db) {
  CollectorSettings s = CollectorSettings::Defaults();
  ReadSettingsRow(db, s, {});
  s.filterList = BuildFilterList(db, {});
  return s;
}

KeywordRow RowOf(Connection& db, const std::string& keyword) {
  KeywordRow row{0, keyword};
  try {
    Recordset rs = db.Open("select id from keystrings where keyword=" + Q(keyword));
    if (!rs.Eof()) row.id = rs["id"].AsInt();
  } catch (const std::exception&) {
  }
  return row;
}

}  // namespace

std::string RefusalText(Refusal why) {
  switch (why) {
    case Refusal::Duplicate: return "重复"_gbk;
    case Refusal::Similar: return "相似"_gbk;
    case Refusal::Filtered: return "含过滤词"_gbk;
    case Refusal::NoKeyword: return "不含关键词"_gbk;
    case Refusal::TooOld: return "过旧"_gbk;
    case Refusal::Incomplete: return "缺标题或链接"_gbk;
    case Refusal::None:
    case Refusal::Failed: break;
  }
  return "无法写入数据库"_gbk;
}

std::string FirstRotationKeyword(Connection& db) {
  const std::vector<KeywordRow> rows = ReadKeywords(db, KeywordRotation(SearchLine::News));
  return rows.empty() ? std::string() : rows.front().keyword;
}

SearchPreview PreviewSearchSource(Connection& db, const SearchSource& source, const std::string& keyword) {
  SearchPreview preview;
  const CollectorSettings settings = SettingsOf(db);
  preview.url = SearchAddress(source, QueryKeyword(keyword, settings.matchMode), 1);
  preview.answer = FetchSearchAnswer(preview.url);
  const KeywordRow row = RowOf(db, keyword);
  try {
    UndoneAtEnd undo(db);
    for (const FeedEntry& e : preview.answer.results) {
      PreviewRow r;
      r.title = e.title;
      r.link = e.link;
      r.date = FormatDateTimeFull(e.published ? *e.published : Now());
      const EntryAdmission admitted = AdmitSearchResultsInDetail(db, settings, source, row, {e});
      r.wouldStore = admitted.stored > 0;
      if (r.wouldStore)
        r.verdict = e.published ? "将保存"_gbk : "将保存(无日期,按采集时间)"_gbk;
      else
        r.verdict = "不保存:"_gbk + RefusalText(admitted.refusals.empty() ? Refusal::Failed : admitted.refusals[0]);
      preview.rows.push_back(std::move(r));
    }
  } catch (const std::exception&) {
    // the database could not be asked: the results are shown without a verdict
  }
  if (preview.rows.size() < preview.answer.results.size())
    for (std::size_t i = preview.rows.size(); i < preview.answer.results.size(); ++i) {
      const FeedEntry& e = preview.answer.results[i];
      preview.rows.push_back({e.title, e.link, FormatDateTimeFull(e.published ? *e.published : Now()), false, ""});
    }
  return preview;
}

std::string PreviewSummary(const SearchPreview& p) {
  if (!p.answer.answered) return "搜索源没有正常应答："_gbk + p.answer.failure;
  if (!p.answer.failure.empty()) return "搜索源的应答无法读取："_gbk + p.answer.failure;
  if (p.rows.empty()) return "搜索源有应答，但没有读到任何结果"_gbk;
  int stored = 0;
  for (const PreviewRow& r : p.rows) stored += r.wouldStore ? 1 : 0;
  return std::string(p.answer.feed ? "按RSS订阅源读取"_gbk : "按网页读取"_gbk) + "，共"_gbk + std::to_string(p.rows.size()) +
         "条结果，其中"_gbk + std::to_string(stored) + "条将会保存(测试不写入数据库)"_gbk;
}
