#include "common/store/plans/server_words.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <vector>

#include "common/store/plans/counts.h"

namespace fulltext::detail {

// ---- Counts of a common word's items, on a server.
//
// A count ("select count(1) from newstab|clsnewstab where ...") of a word held by
// many items is left to the scan by the word plan: every item of the dates is read
// and its text tested. The index of terms finds the word's candidates at once (tens
// of ms), but the server reads each candidate's page for its row (it cannot count
// from the index alone: the rows' visibility is in the pages), and a word held by a
// sixth of the items has candidates on most pages. Reading only the candidates still
// spares testing the others, which is where the scan spends most of its time, where
// the candidates are not most of the archive:
// - over a few days the server ANDs the candidates with the time index's entries of
//   the dates: written as the terms' condition beside the word's own;
// - over most of the archive that AND costs more than it spares (the time index's
//   entries of nearly every item): the items are read as the candidates alone lead,
//   in the order of their pages (a select of the candidates the server does not merge
//   into the statement), and every condition of the statement is then tested on them.
// The word's own condition stays: the candidates hold its terms, the condition decides.

namespace {

// Candidates above this share of the archive's items: the scan reads hardly more.
constexpr double kCandidateShare = 0.3;
// Dates holding at most this share of the archive are read with the time index.
constexpr double kFewDays = 0.25;


// The category view as the server keeps it (the shipped layout's, as pg_get_viewdef
// writes it, blanks aside); the candidates' form puts its select of the items in the
// place of newstab.
const char* const kServerCategoryView =
    "SELECT clstab.cls, keystrings.keyword, newstab.userdefine, newstab.title, newstab.bt, newstab.id, "
    "newstab.dtime, newstab.nrzy, newstab.url, newstab.source, newstab.cjdate, newstab.nr, newstab.zt, "
    "clstab.clsid, newstab.newstype FROM ((keystrings JOIN clstab ON ((keystrings.clsid = clstab.clsid))) "
    "JOIN newstab ON ((keystrings.keyword = newstab.keyword)))";

std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = std::isspace(static_cast<unsigned char>(c));
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == ';')) out.pop_back();
  return out;
}

// Whether the server's category view is the join the candidates' form is written for.
bool ServerViewIsShipped(ServerWords& server) {
  const auto row = server.FirstRow("SELECT pg_get_viewdef('clsnewstab'::regclass)");
  return row && !row->empty() && Squeezed((*row)[0]) == kServerCategoryView;
}

// The server's estimate of the items holding the terms (its statistics of the index).
double ServerEstimate(ServerWords& server, const Family& family, const std::string& terms) {
  const auto plan = server.FirstRow("EXPLAIN (FORMAT JSON) SELECT 1 FROM " + std::string(family.table) + " WHERE " +
                                    TermsOf(family) + " @@ (" + terms + ")");
  const std::string rowsKey = "\"Plan Rows\": ";
  const size_t at = plan && !plan->empty() ? (*plan)[0].find(rowsKey) : std::string::npos;
  return at == std::string::npos ? -1 : std::atof((*plan)[0].c_str() + at + rowsKey.size());
}

}  // namespace

const char* const kCommonWordMark = "/* common word */";

std::string PlanCommonWordCount(ServerWords& server, const Statement& st) {
  const auto head = ReadCountHead(st);
  if (!head || !st.Is(head->next, "where") || FamilyOf(st) != &kItems || !server.HasIndex(kItems.table)) return "";
  for (size_t k = 1; k < st.size(); ++k)
    if (st.Is(k, "select") || (st.Is(k, "from") && k != head->from)) return "";
  const Archive archive = ServerArchive(server, kItems);
  if (archive.rows <= 0) return "";
  double from = 0, to = 0;
  DateRange(st, from, to);
  const double share = RangeShare(archive, from, to);
  // The word whose items are fewest leads, among those every counted item must hold
  // (a condition joined to the others by "and").
  const auto conjuncts = SplitConjuncts(st, head->next + 1, true);
  if (!conjuncts) return "";
  const Unit* lead = nullptr;
  std::string leadTerms;
  double fewest = kCandidateShare * archive.rows;
  const std::vector<Unit> units = FindUnits(st);
  for (const auto& unit : units) {
    if (std::none_of(conjuncts->begin(), conjuncts->end(),
                     [&](const Conjunct& c) { return c.b == unit.b && c.e == unit.e; }))
      continue;
    const std::string terms = ServerUnitTerms(st, unit, kItems);
    if (terms.empty()) continue;
    const double estimate = ServerEstimate(server, kItems, terms);
    if (estimate >= 0 && estimate <= fewest) {
      fewest = estimate;
      lead = &unit;
      leadTerms = terms;
    }
  }
  if (!lead) return "";
  const std::string candidates = std::string(TermsOf(kItems)) + " @@ (" + leadTerms + ")";
  const std::string& s = st.Sql();
  if (share <= kFewDays) {
    const size_t b = st.Begin(lead->b), e = st.End(lead->e - 1);
    return s.substr(0, b) + "(" + candidates + " AND " + s.substr(b, e - b) + ")" + s.substr(e) + " " +
           kCommonWordMark;
  }
  const std::string items = "(SELECT * FROM newstab WHERE " + candidates + " OFFSET 0) AS newstab";
  std::string source;
  if (!head->categorised) {
    source = items;
  } else {
    if (!ServerViewIsShipped(server)) return "";
    std::string view = kServerCategoryView;
    const std::string joined = "JOIN newstab ON";
    view.replace(view.find(joined), joined.size(), "JOIN " + items + " ON");
    source = "(" + view + ") AS clsnewstab";
  }
  return s.substr(0, st.Begin(head->table)) + source + s.substr(st.End(head->table)) + " " + kCommonWordMark;
}

}  // namespace fulltext::detail
