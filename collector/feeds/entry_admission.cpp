/*
 * Admits items from user-defined sources into newstab, one keyword at a time. AdmitSourceEntries
 * reads the group's keywords and hands them to AdmitEntriesForKeywords. That function screens each
 * entry by filter words, title and link, and age, then passes it to AdmitForKeywords.
 * AdmitForKeywords runs the keyword match, the duplicate query and the similar-title test, and
 * appends one row for each keyword that matches. A RecentTitles object is shared over one entry
 * list: it reads each similar-title statement once and grows with every stored title.
 */
#include "collector/feeds/entry_admission.h"

#include <exception>

#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/claims.h"
#include "common/store/connection.h"
#include "common/store/new_items_notice.h"
#include "common/text/byte_text.h"
#include "common/text/markup.h"
#include "common/text/page_text.h"

namespace {

constexpr std::size_t kMaxSummaryBytes = 1000;

// The keyword occurs in the text: any of its words, or every word in "精准匹配".
// The test is exact (case-sensitive); an empty word is never found.
bool KeywordOccurs(const std::string& keyword, const std::string& matchMode, const std::string& text) {
  // With keyword "a b", a text holding only "a" passes in the default mode but fails in "every"
  // mode. A keyword made only of blanks never matches.
  const bool every = matchMode == "精准匹配"_gbk;
  bool any = false;
  for (const std::string& word : SplitDelimited(keyword, ' ')) {
    const bool found = !word.empty() && text.find(word) != std::string::npos;
    if (every && !found) return false;
    any = any || found;
  }
  return any;
}

// The per-keyword duplicate test of a source's items.
std::string SourceDuplicateStatement(const std::string& multiKey, const std::string& keyword, const std::string& url,
                                     const std::string& marked) {
  // Unless items are stored only once, duplicates are checked per keyword and microblog rows are
  // left out. Otherwise any row with the same address or highlighted title counts as a duplicate.
  if (multiKey != "只采集一次"_gbk)
    return "select id   from newstab where newstype<>'微博'"_gbk + " and  keyword=" + Q(keyword) + " and (url= " +
           Q(url) + " or title=" + Q(marked) + ")";
  return "select id   from newstab where   (url= " + Q(url) + " or title=" + Q(marked) + ")";
}

// The similar-title scan of a source's items: the newest 5,000 items but microblog
// posts (of the keyword unless items are stored once); a similarity above simnum drops.
const AdmissionVariant kSourceVariant{DuplicateRule::None, RecentTitlesRule::S3, RecentForm::ByPolicy,
                                      Comparator::GreaterOrEqual, 0, false};

// True when the title is more similar than simnum to one of the titles.
bool SimilarToAny(const std::vector<std::string>& titles, const std::string& title, int simnum) {
  // simnum is a percentage: a similarity of 0.9 against simnum 85 gives 90 > 85, so the item is
  // dropped.
  for (const std::string& stored : titles)
    if (100.0 * TitleSimilarity(title, stored) > simnum) return true;
  return false;
}

}  // namespace

const std::vector<std::string>& RecentTitles::Of(Connection& db, const std::string& statement) {
  // The cache is keyed by statement text, so only the first call for a statement queries the
  // database. The returned reference stays valid because std::map nodes do not move.
  auto found = sets_.find(statement);
  if (found != sets_.end()) return found->second;
  std::vector<std::string> titles;
  // Read as walked, the title alone: the set is thousands of rows of every column.
  Recordset rs = db.OpenForward(statement, {"title"});
  for (; !rs.Eof(); rs.Next()) titles.push_back(rs["title"].AsString());
  return sets_.emplace(statement, std::move(titles)).first->second;
}

void RecentTitles::Add(const std::string& statement, const std::string& title) {
  auto found = sets_.find(statement);
  // Titles for a statement that was never read are ignored; only cached sets grow.
  if (found != sets_.end()) found->second.push_back(title);
}

std::vector<KeywordRow> GroupKeywords(Connection& db, const std::string& group) {
  std::vector<KeywordRow> keywords;
  Recordset rs = db.Open(
      "select id,keyword,clsid,isvalid,source from keystrings where isvalid=true and instr(','+source+','," +
      Q(group) + ")>0 order by id desc");
  // Only id and keyword are kept from each row.
  for (; !rs.Eof(); rs.Next()) keywords.push_back({rs["id"].AsInt(), rs["keyword"].AsString()});
  return keywords;
}

int AdmitForKeywords(Connection& db, const CollectorSettings& settings, const UserSource& source,
                     const std::vector<KeywordRow>& keywords, const SourceItem& item, RecentTitles* recent,
                     Refusal* refusal) {
  const bool titleOnly = settings.matchScope == "标题匹配"_gbk;
  int stored = 0;
  Refusal why = Refusal::NoKeyword;
  for (const KeywordRow& keyword : keywords) {
    try {
      // The reason is reset for each keyword, so the final refusal reflects how far the last
      // keyword got.
      why = Refusal::NoKeyword;
      if (!KeywordOccurs(keyword.keyword, settings.matchMode, titleOnly ? item.title : item.title + item.text))
        continue;
      const std::string marked = MarkWords(item.title, keyword.keyword);
      const ItemStep step(db, {item.link, BareTitle(marked)});
      why = Refusal::Duplicate;
      if (AnyRow(db, SourceDuplicateStatement(settings.multiKey, keyword.keyword, item.link, marked))) continue;
      const std::string recentSql = RecentTitlesStatement(kSourceVariant.recent, kSourceVariant.recentForm,
                                                          settings.multiKey, keyword.keyword);
      why = Refusal::Similar;
      // Without a cache, HasSimilarTitle queries for each item. With a cache, a simnum above 97
      // (for example 98) skips the similar-title test completely.
      if (recent == nullptr ? HasSimilarTitle(db, settings, kSourceVariant, keyword.keyword, marked)
                            : settings.simnum <= 97 && SimilarToAny(recent->Of(db, recentSql), marked, settings.simnum))
        continue;
      // Set before opening and posting, so an exception thrown there leaves Failed as the reason.
      why = Refusal::Failed;
      Recordset rs = db.Open(EmptyItemSet());
      rs.Append();
      rs.Set("keyword", keyword.keyword);
      rs.Set("keyid", keyword.id);
      rs.Set("newstype", source.newstype);
      rs.Set("title", marked);
      rs.Set("bt", BareTitle(marked));
      rs.Set("dtime", item.time);
      if (!item.summary.empty()) rs.Set("nrzy", item.summary);
      rs.Set("userdefine", true);
      rs.Set("url", item.link);
      rs.Set("source", source.name);
      rs.Set("cjdate", Now().DateOnly());
      rs.Post();
      AnnounceNewItem(db);
      ++stored;
      // Added after the post so that later entries of the same list are compared with this title
      // too.
      if (recent != nullptr) recent->Add(recentSql, marked);
    } catch (const std::exception&) {
      // a failed test or post drops the item for this keyword only
    }
  }
  if (refusal) *refusal = stored > 0 ? Refusal::None : why;
  return stored;
}

EntryAdmission AdmitSourceEntries(Connection& db, const CollectorSettings& settings, const UserSource& source,
                                  const std::vector<FeedEntry>& entries) {
  EntryAdmission result;
  std::vector<KeywordRow> keywords;
  // If the keyword query fails, the result is empty: noKeywords stays false and there are no
  // refusals.
  try {
    keywords = GroupKeywords(db, source.groupname);
  } catch (const std::exception&) {
    return result;
  }
  return AdmitEntriesForKeywords(db, settings, source, keywords, entries);
}

EntryAdmission AdmitEntriesForKeywords(Connection& db, const CollectorSettings& settings, const UserSource& source,
                                       const std::vector<KeywordRow>& keywords, const std::vector<FeedEntry>& entries) {
  EntryAdmission result;
  result.noKeywords = keywords.empty();
  RecentTitles recent;
  for (const FeedEntry& entry : entries) {
    // Each entry gets its slot first, and the slot is updated as each test passes, so refusals
    // keeps one value per entry. The reference is only used within this pass of the loop.
    Refusal& why = result.refusals.emplace_back(Refusal::Filtered);
    if (IsFiltered(settings.filterList, entry.title, entry.link)) continue;
    const std::string title = Trim(entry.title);
    why = Refusal::Incomplete;
    if (title.empty() || Trim(entry.link).empty()) continue;
    const DateTime now = Now();
    // An entry without a time takes now, so it always passes the age test.
    DateTime time = entry.published.value_or(now);
    why = Refusal::TooOld;
    if (IsTooOld(settings, time)) {
      ++result.tooOld;
      continue;
    }
    why = Refusal::NoKeyword;
    // With no keywords, entries are still counted as tooOld but are never offered.
    if (keywords.empty()) continue;
    // The time is clamped to now only after the age test.
    if (time > now) time = now;
    ++result.offered;
    const std::string summary = bytetext::CutWhole(entry.summary, kMaxSummaryBytes);
    // The full summary is the text searched for keywords, while the cut summary is what gets
    // stored. The title is trimmed, but the link is passed as given.
    result.stored += AdmitForKeywords(db, settings, source, keywords, {title, entry.link, entry.summary, summary, time},
                                      &recent, &why);
  }
  return result;
}
