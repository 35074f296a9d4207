#pragma once
// Item admission: which keywords a search line walks and in what order, how a
// keyword is prepared for a search address, and whether a candidate cut from a
// result page becomes a row of newstab (filter words, match mode and scope, age,
// duplicates, near-duplicate titles). The lines differ only in small fixed
// variants, named here as data (the duplicate statements D1-D5, the recent-title
// sets S1-S4, the two comparators), so each line states its variant in one place.
//
// Everything takes the settings snapshot as a value; "now" comes from Now()
// (common/platform/clock.h) and pauses from Pause() (common/platform/pacing.h).
// The client's quick search for a new keyword uses these functions as well.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collector/admission/collector_settings.h"
#include "common/core/datetime.h"

class Connection;

// ---- keywords -------------------------------------------------------------

enum class SearchLine { News, Forum, Weibo };

struct RotationStatements {
  SearchLine line;
  // Enabled keywords with "系统内置" among their sources, longest waiting first.
  std::string keywordQuery;
  // The stamp written after every engine of the line has handled the keyword.
  std::string StampStatement(int keywordId) const;
  // The stamp column the query reads ("cjdt1", "cjdt2", "cjdt3").
  const char* StampColumn() const;
};
RotationStatements KeywordRotation(SearchLine line);

// A keyword row as the lines use it.
struct KeywordRow {
  int id = 0;
  std::string keyword;   // as stored; every test after the address uses this text
  DateTime stamp;        // the line's stamp as the rotation read it
};

// The keyword prepared for a search address (not yet encoded): trimmed, double
// quotes removed (unless keepQuotes), and in "精准匹配" each word sent as a quoted
// phrase (unless phraseQuoting is false). Empty means the engine skips the keyword.
std::string QueryKeyword(std::string_view keyword, const std::string& matchMode, bool removeQuotes = true,
                         bool phraseQuoting = true);
// Percent-encoded as UTF-8, or as the code page 936 bytes.
std::string EncodeUtf8(std::string_view prepared);
std::string EncodeGbk(std::string_view prepared);

// ---- candidate tests --------------------------------------------------------

// True when every word of one filter entry occurs in ChineseOnly(first) + second.
// An entry without words matches nothing.
bool IsFiltered(const std::string& filterList, std::string_view first, std::string_view second);

// The title without "<em>" and "</em>" (ASCII case ignored).
std::string BareTitle(std::string_view title);

enum class Age { Fresh, TooOld, Unparsed };
// Parses the time text; TooOld when now minus `days` days is later than it.
Age CheckAge(const CollectorSettings& settings, std::string_view timeText, DateTime& time);
bool IsTooOld(const CollectorSettings& settings, DateTime time);

// Scope: with "标题匹配" the engine must have marked the title ("<em>").
bool PassesScope(const CollectorSettings& settings, std::string_view title);
// Exact words: with "精准匹配" every word of the keyword in the title ("标题匹配") or in
// title + StripTagsLoose(summary) ("全文匹配"). Always true in "模糊匹配".
bool PassesExactWords(const CollectorSettings& settings, std::string_view keyword, std::string_view title,
                      std::string_view summary);
// Scope, then exact words.
bool PassesMatch(const CollectorSettings& settings, std::string_view keyword, std::string_view title,
                 std::string_view summary);

// ---- duplicates, near duplicates, the stored row ---------------------------

enum class DuplicateRule { D1, D2, D3, D4, D5, None };
enum class RecentTitlesRule { S1, S2, S3, S4Top1000, S4Top5000, None };
enum class RecentForm { ByPolicy, KeywordAlways };
enum class Comparator { Greater, GreaterOrEqual };

struct AdmissionVariant {
  DuplicateRule duplicate = DuplicateRule::D1;
  RecentTitlesRule recent = RecentTitlesRule::S1;
  RecentForm recentForm = RecentForm::ByPolicy;
  Comparator comparator = Comparator::Greater;
  int pauseMsPerRow = 0;            // pause per compared stored title
  bool errorsAbandonPage = false;   // database errors are thrown (the caller drops the page)
};

// The row table R writes. `cjdate` and `nr` only where the line writes them.
struct NewItem {
  std::string title;
  std::string bt;
  DateTime dtime;
  std::string nrzy;
  std::string url;
  std::string source;
  std::string newstype;
  bool writeCjdate = false;
  std::optional<std::string> nr;
};

enum class Admission { Stored, Duplicate, Similar, Failed };

// Duplicate statement of a rule ("" for None); `bare` is the bare title.
std::string DuplicateStatement(DuplicateRule rule, const std::string& multiKey, const std::string& keyword,
                               const std::string& url, const std::string& title, const std::string& bare);
// Recent-title statement of a rule and form ("" for None).
std::string RecentTitlesStatement(RecentTitlesRule rule, RecentForm form, const std::string& multiKey,
                                  const std::string& keyword);
// The empty row set of newstab (table E).
std::string EmptyItemSet();
// The microblog line's same-post and same-title statements (D6).
std::string SamePostStatement(const std::string& keyword, const std::string& url, DateTime time);
std::string SameTitleStatement(bool anyKeyword, bool weiboOnly, const std::string& keyword, const std::string& title);

// True when the statement returns a row; throws StoreError when it fails.
bool AnyRow(Connection& db, const std::string& sql);

// True when `title` is at least as similar as `simnum` to some row of the set
// (walked newest first, by the comparator); false when the rows run out.
bool HasSimilarTitle(Connection& db, const CollectorSettings& settings, const AdmissionVariant& variant,
                     const std::string& keyword, const std::string& title);

// Steps 7 to 9: duplicate test, similar titles, store (table R). Database errors drop
// the candidate (Failed) or, with errorsAbandonPage, are thrown.
Admission AdmitCandidate(Connection& db, const CollectorSettings& settings, const AdmissionVariant& variant,
                         const KeywordRow& keyword, const NewItem& item);

// Appends the row to newstab; throws StoreError.
void StoreItem(Connection& db, const KeywordRow& keyword, const NewItem& item);
