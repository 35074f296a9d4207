#include "client/dialogs/keyword_analysis.h"

#include <cmath>

#include "common/core/gbk.h"
#include "common/store/connection.h"

const char* const kRankingDefaultOrder = " order by count(*) desc";

namespace {

const std::string& KindSums() {
  static const std::string sums =
      "SUM(iif(newstype = '新闻' , 1 , 0)) AS newsnum, SUM(iif(newstype = '微博',1,0)) AS wbnum, "
      "SUM(iif(newstype <> '微博' and newstype <> '新闻',1, 0)) AS bbsnum,COUNT(*) AS totnum"_gbk;
  return sums;
}

KindCounts CountsOf(const Recordset& rs) {
  KindCounts c;
  c.news = rs["newsnum"].AsInt();
  c.weibo = rs["wbnum"].AsInt();
  c.other = rs["bbsnum"].AsInt();
  c.total = rs["totnum"].AsInt();
  return c;
}

}  // namespace

std::string RankingSql(DateTime from, DateTime to, const std::string& orderClause) {
  return "SELECT  keyword, " + KindSums() + "   FROM  clsnewstab WHERE dtime>=#" + FormatDate(from) +
         "# and dtime<#" + FormatDate(to.AddDays(1)) + "#   GROUP BY keyword  " + orderClause;
}

std::vector<RankingRow> RankKeywords(Connection& db, DateTime from, DateTime to, const std::string& orderClause) {
  std::vector<RankingRow> rows;
  for (Recordset rs = db.Open(RankingSql(from, to, orderClause)); !rs.Eof(); rs.Next())
    rows.push_back({rs["keyword"].AsString(), CountsOf(rs)});
  return rows;
}

int DaySpan(DateTime from, DateTime to) {
  return static_cast<int>(std::floor(to.DateOnly().days - from.DateOnly().days + 0.5));
}

std::vector<TrendPoint> KeywordTrend(Connection& db, const std::string& keyword, DateTime from, DateTime to,
                                     const std::function<void()>& afterEachDay) {
  std::vector<TrendPoint> points;
  const int n = DaySpan(from, to);
  const DateTime last = to.DateOnly();
  for (int i = n; i >= 0; --i) {
    DateTime day = last.AddDays(-i);
    KindCounts counts;
    try {
      Recordset rs = db.Open("SELECT  " + KindSums() + " FROM newstab where datediff(\"d\",dtime,#" +
                             FormatDate(day) + "#)=0 and keyword=" + Q(keyword));
      if (!rs.Eof()) counts = CountsOf(rs);  // an empty sum reads as 0
    } catch (const StoreError&) {
      break;
    }
    points.push_back({day, counts});
    if (afterEachDay) afterEachDay();
  }
  return points;
}

std::string DayLabel(DateTime day) { return FormatDate(day).substr(5, 5); }

std::string TrendTitle(const std::string& keyword, DateTime from, DateTime to) {
  return "[" + keyword + "]" + std::to_string(DaySpan(from, to) + 1) + "天走势"_gbk;
}
