/*
 * Builds the SQL text and runs the tests that decide whether a candidate cut from a result page
 * becomes a newstab row. KeywordRotation and StampStatement give each search line its keyword
 * query and the stamp written afterwards. QueryKeyword and the two encoders turn a stored keyword
 * into address text. The candidate tests need no database. AdmitCandidate then runs the database
 * steps in a fixed order: the duplicate statement, the near-duplicate title walk, then StoreItem.
 */
#include "collector/admission/admission.h"

#include <exception>

#include "common/text/page_text.h"
#include "common/core/gbk.h"
#include "common/net/fetch.h"
#include "common/platform/clock.h"
#include "common/platform/pacing.h"
#include "common/store/claims.h"
#include "common/store/connection.h"
#include "common/store/new_items_notice.h"
#include "common/text/markup.h"

// ---- keywords -------------------------------------------------------------

const char* RotationStatements::StampColumn() const {
  // News reads cjdt1 and Forum reads cjdt2; any other line, which is Weibo, reads cjdt3.
  return line == SearchLine::News ? "cjdt1" : line == SearchLine::Forum ? "cjdt2" : "cjdt3";
}

RotationStatements KeywordRotation(SearchLine line) {
  // A temporary with an empty query is built only to pick the stamp column, so the column name is
  // the same in the select list and in the order by.
  const char* stamp = RotationStatements{line, {}}.StampColumn();
  // Sorting by the stamp and then Rnd(id) puts the least recently stamped keywords first and
  // shuffles keywords that share a stamp.
  RotationStatements r{line, "select id,keyword,clsid,isvalid,source," + std::string(stamp) +
                                 " from keystrings where isvalid=true and instr(','+source+',','"_gbk +
                                 "系统内置"_gbk + "')>0 order by " + stamp + ",Rnd(id)"};
  return r;
}

std::string RotationStatements::StampStatement(int keywordId) const {
  const std::string id = std::to_string(keywordId);
  switch (line) {
    // News and Forum write the collector's own clock as a Jet date literal, while Weibo uses the
    // database's now().
    case SearchLine::News: return "update keystrings set cjdt1=" + JetDate(Now()) + " where id=" + id;
    case SearchLine::Forum: return "update keystrings set cjdt2=" + JetDate(Now()) + " where id=" + id;
    case SearchLine::Weibo: return "update keystrings set cjdt3=now() where id=" + id;
  }
  // Reached only for a value outside the enum; the caller then gets an empty statement.
  return {};
}

std::string QueryKeyword(std::string_view keyword, const std::string& matchMode, bool removeQuotes,
                         bool phraseQuoting) {
  // The text is trimmed again after the quotes are removed, so ` "a b" ` becomes `a b` with no
  // edge blanks.
  std::string k = Trim(keyword);
  if (removeQuotes) k = Trim(ReplaceAll(k, "\"", ""));
  // Returning here keeps a keyword made only of blanks or quotes empty, rather than quoting it
  // into `""`.
  if (k.empty()) return k;
  // Each single space becomes a phrase break: `a b` gives `"a" "b"`, and two spaces in `a  b` give
  // `"a" "" "b"`.
  if (phraseQuoting && matchMode == "精准匹配"_gbk) k = "\"" + ReplaceAll(k, " ", "\" \"") + "\"";
  return k;
}

// The stored GBK text is converted to UTF-8 before percent-encoding; EncodeGbk encodes the bytes
// unchanged.
std::string EncodeUtf8(std::string_view prepared) { return UrlEncode(GbkToUtf8(prepared)); }
std::string EncodeGbk(std::string_view prepared) { return UrlEncode(prepared); }

// ---- candidate tests --------------------------------------------------------

bool IsFiltered(const std::string& filterList, std::string_view first, std::string_view second) {
  // An empty list filters nothing.
  if (filterList.empty()) return false;
  // Words are searched as plain byte substrings of the Chinese-only first text followed by the
  // second text.
  const std::string haystack = ChineseOnly(first) + std::string(second);
  std::size_t start = 0;
  // Using `<=` lets the text after the last bar, or the whole list when it has no bar, be tested
  // as an entry. For "a b|c", the first entry needs both a and b and the second needs c. A
  // trailing "|" adds an empty entry that matches nothing.
  while (start <= filterList.size()) {
    std::size_t bar = filterList.find('|', start);
    if (bar == std::string::npos) bar = filterList.size();
    const std::string entry = filterList.substr(start, bar - start);
    start = bar + 1;
    bool anyWord = false, all = true;
    for (const std::string& word : SplitDelimited(entry, ' ')) {
      if (word.empty()) continue;   // an empty word is no word
      anyWord = true;
      if (haystack.find(word) == std::string::npos) {
        all = false;
        break;
      }
    }
    if (anyWord && all) return true;   // an entry without words matches nothing
  }
  return false;
}

std::string BareTitle(std::string_view title) {
  return ReplaceAllNoCase(ReplaceAllNoCase(title, "<em>", ""), "</em>", "");
}

// With days 3, a time earlier than exactly three days before now is too old.
bool IsTooOld(const CollectorSettings& settings, DateTime time) { return Now().AddDays(-settings.days) > time; }

Age CheckAge(const CollectorSettings& settings, std::string_view timeText, DateTime& time) {
  // The age test runs only when the text parsed.
  if (!ParseDateTime(timeText, time)) return Age::Unparsed;
  return IsTooOld(settings, time) ? Age::TooOld : Age::Fresh;
}

bool PassesScope(const CollectorSettings& settings, std::string_view title) {
  // Only the 标题匹配 scope asks for the engine's `<em>` marking; every other scope passes.
  return settings.matchScope != "标题匹配"_gbk || Contains(title, "<em>");
}

bool PassesExactWords(const CollectorSettings& settings, std::string_view keyword, std::string_view title,
                      std::string_view summary) {
  if (settings.matchMode != "精准匹配"_gbk) return true;
  if (settings.matchScope == "标题匹配"_gbk) return HasAllWords(keyword, title);
  if (settings.matchScope == "全文匹配"_gbk) return HasAllWords(keyword, std::string(title) + StripTagsLoose(summary));
  // A scope value other than the two named ones passes.
  return true;
}

bool PassesMatch(const CollectorSettings& settings, std::string_view keyword, std::string_view title,
                 std::string_view summary) {
  return PassesScope(settings, title) && PassesExactWords(settings, keyword, title, summary);
}

// ---- statements -------------------------------------------------------------

namespace {

// These columns are shared by the empty item set, D4, D5 and the recent-title sets, so appended
// rows and compared rows carry the same fields.
const char* const kItemColumns = "id,keyid,keyword,title,dtime,nrzy,url,source,cjdate,nr,zt,newstype,userdefine,bt";

// Any other value of multiKey is treated as per keyword.
bool OncePolicy(const std::string& multiKey) { return multiKey == "只采集一次"_gbk; }

}  // namespace

std::string DuplicateStatement(DuplicateRule rule, const std::string& multiKey, const std::string& kw,
                               const std::string& url, const std::string& title, const std::string& bare) {
  // Under the once policy the keyword condition is dropped, so a match stored under any keyword
  // counts as a duplicate.
  const bool once = OncePolicy(multiKey);
  switch (rule) {
    case DuplicateRule::D1:
      // D1 matches the url, the full title or the bare title.
      return once ? "select id   from newstab where   (url= " + Q(url) + " or title=" + Q(title) + " or bt=" + Q(bare) + ")"
                  : "select id   from newstab where keyword=" + Q(kw) + " and (url= " + Q(url) + " or title=" +
                        Q(title) + " or bt=" + Q(bare) + ")";
    case DuplicateRule::D2:
      return once ? "select id   from newstab where   url= " + Q(url)
                  : "select id   from newstab where   url= " + Q(url) + " and keyword=" + Q(kw);
    // D3 and D4 ignore the policy: D3 tests the url alone and D4 always tests the url together
    // with the keyword.
    case DuplicateRule::D3:
      return "select id   from newstab where   url= " + Q(url);
    case DuplicateRule::D4:
      return " select " + std::string(kItemColumns) + "   from newstab where   (url= " + Q(url) + " and keyword=" + Q(kw) + " )";
    // D5 looks only at 贴吧 rows.
    case DuplicateRule::D5:
      return "select   " + std::string(kItemColumns) + "  from newstab where newstype='"_gbk + "贴吧"_gbk + "' and url= " + Q(url) +
             (once ? std::string(" ") : " and  keyword=" + Q(kw) + " ");
    case DuplicateRule::None:
      return {};
  }
  return {};
}

std::string RecentTitlesStatement(RecentTitlesRule rule, RecentForm form, const std::string& multiKey,
                                  const std::string& kw) {
  // KeywordAlways forces the keyword condition whatever the policy is.
  const bool byKeyword = form == RecentForm::KeywordAlways || !OncePolicy(multiKey);
  const std::string cols(kItemColumns);
  switch (rule) {
    case RecentTitlesRule::S1:
      return "select top 5000 " + cols + "   from newstab where newstype='"_gbk + "新闻"_gbk + "'" +
             (byKeyword ? " and keyword=" + Q(kw) + " order by dtime desc" : std::string("   order by dtime desc"));
    case RecentTitlesRule::S2:
      return "select top 5000  " + cols + "   from newstab where newstype<>'"_gbk + "新闻"_gbk + "' and newstype<>'" +
             "微博"_gbk + "' " + (byKeyword ? " and keyword=" + Q(kw) + " order by dtime desc" : std::string("   order by dtime desc"));
    case RecentTitlesRule::S3:
      return "select  top 5000 " + cols + "  from newstab where  newstype<>'" + "微博"_gbk + "' " +
             (byKeyword ? " and keyword=" + Q(kw) + " order by dtime desc" : std::string("  order by dtime desc"));
    // Both S4 rules take only 微博 rows and always filter by keyword, ignoring form and policy; they
    // differ only in taking 1000 or 5000 rows.
    case RecentTitlesRule::S4Top1000:
    case RecentTitlesRule::S4Top5000:
      return "select  top " + std::string(rule == RecentTitlesRule::S4Top1000 ? "1000" : "5000") + "  " + cols +
             "   from newstab where newstype='" + "微博"_gbk + "' and keyword=" + Q(kw) + " order by dtime desc";
    case RecentTitlesRule::None:
      return {};
  }
  return {};
}

// The condition `1=2` returns no rows but still carries the columns, which lets StoreItem append
// to it.
std::string EmptyItemSet() { return "select " + std::string(kItemColumns) + "   from newstab where 1=2"; }

std::string SamePostStatement(const std::string& kw, const std::string& url, DateTime time) {
  // The post time is compared at minute precision by formatting dtime to match
  // FormatDateTimeMinutes.
  return "select id   from newstab where newstype='"_gbk + "微博"_gbk + "' and keyword=" + Q(kw) + " and  url=" + Q(url) +
         " and FORMAT(dtime,'YYYY-MM-DD hh:mm')=" + Q(FormatDateTimeMinutes(time));
}

std::string SameTitleStatement(bool anyKeyword, bool weiboOnly, const std::string& kw, const std::string& title) {
  // weiboOnly takes precedence over anyKeyword.
  if (weiboOnly)
    return "select id   from newstab where newstype='"_gbk + "微博"_gbk + "' and keyword=" + Q(kw) + " and  title=" + Q(title);
  if (anyKeyword) return "select id   from newstab where   title=" + Q(title);
  return "select id   from newstab where keyword=" + Q(kw) + " and  title=" + Q(title);
}

bool AnyRow(Connection& db, const std::string& sql) { return !db.Open(sql).Eof(); }

// ---- admission ---------------------------------------------------------------

bool HasSimilarTitle(Connection& db, const CollectorSettings& settings, const AdmissionVariant& variant,
                     const std::string& keyword, const std::string& title) {
  // A simnum above 97 turns the walk off without running any query, and so does the None rule.
  if (variant.recent == RecentTitlesRule::None || settings.simnum > 97) return false;
  // Walked once, newest first, reading only the title of each row as it goes: the
  // set is up to 5,000 rows of every column, and the walk often stops early.
  Recordset rs =
      db.OpenForward(RecentTitlesStatement(variant.recent, variant.recentForm, settings.multiKey, keyword), {"title"});
  const int titleField = rs.FieldIndex("title");
  const double simnum = settings.simnum;
  for (; !rs.Eof(); rs.Next()) {
    // The pause comes before every comparison, including the first.
    if (variant.pauseMsPerRow > 0) Pause(variant.pauseMsPerRow);
    const double score = 100.0 * TitleSimilarity(title, rs.FieldAt(titleField).AsString());
    // With simnum 75 and a score of 75, Greater stops and reports a similar title, while
    // GreaterOrEqual goes on. Only a score of 76 or more stops it.
    const bool goOn = variant.comparator == Comparator::Greater ? simnum > score : simnum >= score;
    if (!goOn) return true;
  }
  return false;
}

void StoreItem(Connection& db, const KeywordRow& keyword, const NewItem& item) {
  Recordset rs = db.Open(EmptyItemSet());
  rs.Append();
  rs.Set("keyword", keyword.keyword);
  rs.Set("keyid", keyword.id);
  rs.Set("newstype", item.newstype);
  rs.Set("title", item.title);
  rs.Set("bt", item.bt);
  rs.Set("dtime", item.dtime);
  rs.Set("nrzy", item.nrzy);
  rs.Set("url", item.url);
  rs.Set("source", item.source);
  // cjdate gets today's date, not the item's time.
  if (item.writeCjdate) rs.Set("cjdate", FormatDate(Now()));
  if (item.nr) rs.Set("nr", *item.nr);
  rs.Post();
  // Reached only after Post succeeds; if Post throws, nothing is announced.
  AnnounceNewItem(db);
}

Admission AdmitCandidate(Connection& db, const CollectorSettings& settings, const AdmissionVariant& variant,
                         const KeywordRow& keyword, const NewItem& item) {
  try {
    // The step lives across all three steps of the try block and ends before the catch runs.
    const ItemStep step(db, {item.url, BareTitle(item.title), item.bt});
    if (variant.duplicate != DuplicateRule::None &&
        AnyRow(db, DuplicateStatement(variant.duplicate, settings.multiKey, keyword.keyword, item.url, item.title,
                                      BareTitle(item.title))))
      return Admission::Duplicate;
    // D5 skips the similar-title walk entirely.
    if (variant.duplicate != DuplicateRule::D5 && HasSimilarTitle(db, settings, variant, keyword.keyword, item.title))
      return Admission::Similar;
    StoreItem(db, keyword, item);
    return Admission::Stored;
  } catch (const std::exception&) {
    // Only std::exception errors are caught; any other error propagates whatever the variant says.
    if (variant.errorsAbandonPage) throw;
    return Admission::Failed;
  }
}
