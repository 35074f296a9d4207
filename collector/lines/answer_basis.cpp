/*
 * Folds the admission settings and the caller's parts into one 64-bit FNV-1a digest and writes it
 * as 16 hex digits. EnabledKeywordsText builds one such part from the store's enabled keywords.
 */
#include "collector/lines/answer_basis.h"

#include <cstdint>
#include <cstdio>

#include "common/store/connection.h"

namespace {

// FNV-1a over the parts, each ended by a byte no text holds.
void Mix(std::uint64_t& h, const std::string& part) {
  for (unsigned char c : part) h = (h ^ c) * 1099511628211ull;
  // Ending each part this way keeps ["ab","c"] from hashing like ["a","bc"].
  h = (h ^ 0xffu) * 1099511628211ull;
}

}  // namespace

std::string AnswerBasis(const CollectorSettings& settings, const std::vector<std::string>& parts) {
  std::uint64_t h = 1469598103934665603ull;
  // The order of the settings is part of the digest: reordering them changes every basis, so
  // validators that are already stored stop matching.
  for (const std::string& part : {std::to_string(settings.days), std::to_string(settings.simnum), settings.multiKey,
                                  settings.matchMode, settings.matchScope, settings.filterList})
    Mix(h, part);
  for (const std::string& part : parts) Mix(h, part);
  char hex[17];
  // %016llx pads with zeros, so there are always 16 digits; hex holds them and the terminator.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

std::string EnabledKeywordsText(Connection& db) {
  std::string text;
  // Ordering by id keeps the text stable from run to run. Fields are parted by \x01 and rows ended
  // by \x02.
  for (Recordset rs = db.Open("select id,keyword,source from keystrings where isvalid=true order by id"); !rs.Eof();
       rs.Next())
    text += std::to_string(rs["id"].AsInt()) + "\x01" + rs["keyword"].AsString() + "\x01" + rs["source"].AsString() + "\x02";
  return text;
}
