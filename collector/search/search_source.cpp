#include "collector/search/search_source.h"

#include <exception>

#include "collector/admission/admission.h"
#include "common/core/datetime.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/text/byte_text.h"
#include "common/text/page_text.h"

namespace {

constexpr std::string_view kKeyword = "{keyword}";
constexpr std::string_view kPage = "{page}";

bool IsGbk(const std::string& code) {
  const std::string c = bytetext::LowerAsciiText(code);
  return c == "gbk" || c == "gb2312" || c == "gb18030";
}

}  // namespace

std::vector<SearchSource> EnabledSearchSources(Connection& db) {
  std::vector<SearchSource> rows;
  try {
    Recordset rs = db.Open("select * from searchsource where isvalid=true order by cjdt,id");
    for (; !rs.Eof(); rs.Next()) {
      SearchSource s;
      s.id = rs["id"].AsInt();
      s.webname = rs["webname"].AsString();
      s.searchurl = Trim(rs["searchurl"].AsString());
      s.kwcode = rs["kwcode"].AsString();
      s.newstype = rs["newstype"].AsString();
      s.enabled = true;
      s.cjdt = rs["cjdt"].AsDateTime();
      rows.push_back(std::move(s));
    }
  } catch (const std::exception&) {
    rows.clear();
  }
  return rows;
}

bool AnySearchSourceEnabled(Connection& db) {
  try {
    return !db.Open("select id from searchsource where isvalid=true").Eof();
  } catch (const std::exception&) {
    return false;
  }
}

void StampSearchSource(Connection& db, int id) {
  try {
    db.Execute("update searchsource set cjdt=#" + FormatDateTimeFull(Now()) + "# where id=" + std::to_string(id));
  } catch (const std::exception&) {
  }
}

bool HasPagePlaceholder(std::string_view searchurl) { return searchurl.find(kPage) != std::string_view::npos; }

std::string SearchAddress(const SearchSource& source, std::string_view preparedKeyword, int page) {
  const std::string encoded = IsGbk(source.kwcode) ? EncodeGbk(preparedKeyword) : EncodeUtf8(preparedKeyword);
  return ReplaceAll(ReplaceAll(source.searchurl, kKeyword, encoded), kPage, std::to_string(page));
}
