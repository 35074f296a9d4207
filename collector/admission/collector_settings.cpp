/*
 * Fills the settings snapshot from the sysset row and the filterstring table, with defaults and
 * clamps for missing or bad values.
 */
#include "collector/admission/collector_settings.h"

#include <algorithm>
#include <exception>

#include "common/core/gbk.h"
#include "common/store/connection.h"

bool CollectorSettings::EngineOn(std::string_view tag) const {
  for (const std::string& off : enginesOff)
    if (off == tag) return false;
  return true;
}

CollectorSettings CollectorSettings::Defaults() {
  CollectorSettings s;
  s.multiKey = "只采集一次"_gbk;
  s.matchMode = "模糊匹配"_gbk;
  s.matchScope = "全文匹配"_gbk;
  s.filterList = BuiltInFilterEntry();
  return s;
}

int ClampInterval(int minutes) {
  // Zero or a negative value gives 15 minutes; 2000 is clamped to 1440.
  if (minutes <= 0) return kDefaultIntervalMinutes;
  return std::min(minutes, kLongestIntervalMinutes);
}

int PageCountForDays(int days) {
  if (days <= 5) return 3;
  // Days 8 give (8-5)/3+3 = 4 pages; days 14 give 6, and days 20 would give 8 but are capped at 6.
  return std::min(6, (days - 5) / 3 + 3);
}

const std::string& BuiltInFilterEntry() {
  // A fixed phrase of the maker's own names; no real page holds all of its words.
  static const std::string entry = "维斯科新闻定制 采集辅助样例条目"_gbk;
  return entry;
}

bool ReadSettingsRow(Connection& db, CollectorSettings& s, const StartupLog& log) {
  Recordset rs;
  try {
    rs = db.Open("select * from sysset");
  } catch (const std::exception& e) {
    if (s.debugSwitch && log) log("打开sysset表出错:"_gbk + e.what() + "  ");
    return false;
  }
  // An empty sysset leaves the settings untouched.
  if (rs.Eof()) return false;
  try {
    s.proxyOn = rs["bprox"].AsBool();
    s.proxyHost = rs["proxip"].AsString();
    s.proxyPort = rs["proxport"].AsInt();
    s.simnum = rs["simnum"].AsInt();
    s.news = rs["news"].AsBool();
    s.blog = rs["blog"].AsBool();
    s.bbs = rs["bbs"].AsBool();
    s.tieba = rs["tieba"].AsBool();
    // Only bweixing is read under its own guard; any other missing column fails the whole row.
    try {
      s.weixin = rs["bweixing"].AsBool();
    } catch (const std::exception&) {
      // an older settings row without the column
    }
    s.weibo = rs["weibo"].AsBool();
    s.days = rs["days"].AsInt();
    s.multiKey = rs["multiKey"].AsString();
    s.pageCount = PageCountForDays(s.days);
    // Match mode and scope are read from wbuser and wbpwd; an empty value keeps the value the
    // snapshot already held.
    std::string mode = rs["wbuser"].AsString();
    std::string scope = rs["wbpwd"].AsString();
    if (!mode.empty()) s.matchMode = mode;
    if (!scope.empty()) s.matchScope = scope;
    // An older row without the column, or an empty or nonsensical value: the default.
    if (rs.HasField("cjjg") && !rs["cjjg"].IsNull()) s.intervalMinutes = ClampInterval(rs["cjjg"].AsInt());
  } catch (const std::exception& e) {
    if (s.debugSwitch && log) log("打开sysset表出错:"_gbk + e.what() + "  ");
    // A half-read row is no row: the lines run with every engine group off.
    const CollectorSettings d = CollectorSettings::Defaults();
    // Fields read before the failure keep their new values; only the group switches, days, simnum
    // and pageCount are reset.
    s.news = s.blog = s.bbs = s.tieba = s.weibo = false;
    s.days = d.days;
    s.simnum = d.simnum;
    s.pageCount = d.pageCount;
    return false;
  }
  return true;
}

std::string BuildFilterList(Connection& db, const StartupLog& log) {
  std::string list = BuiltInFilterEntry();
  try {
    Recordset rs = db.Open("select * from filterstring");
    // If the walk fails partway, the entries appended so far are kept.
    for (; !rs.Eof(); rs.Next()) list += "|" + rs["filter"].AsString();
  } catch (const std::exception& e) {
    if (log) log("生成过滤词出错:"_gbk + e.what());
  }
  return list;
}
