#pragma once
// The collector's settings snapshot: taken once from the settings row, news.ini
// and the filter words before any line starts, read-only afterwards.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Connection;

struct CollectorSettings {
  std::string programFolder;   // with a trailing '/'
  std::string productName;     // news.ini [sys] softname
  bool debugSwitch = false;    // news.ini [sys] Detail == "YES"

  bool news = false;
  bool blog = false;
  bool bbs = false;
  bool tieba = false;
  bool weibo = false;
  bool weixin = false;         // bweixing: read, used by no line
  bool searchSources = false;  // an enabled search source exists: the search source line runs

  int days = 0;
  int simnum = 75;
  std::string multiKey;        // "只采集一次" or "每关键词各采集一次"
  std::string matchMode;       // "模糊匹配" or "精准匹配"
  std::string matchScope;      // "标题匹配" or "全文匹配"
  int pageCount = 3;
  // The least time between two requests of one source, subscribed page or search
  // source (sysset.cjjg), in minutes.
  int intervalMinutes = 15;

  bool proxyOn = false;
  std::string proxyHost;
  int proxyPort = 80;

  std::string filterList;      // filter entries joined by "|", the built-in entry first

  std::vector<std::string> enginesOff;   // tags of the built-in engines switched off alone (news.ini [engines])
  bool EngineOn(std::string_view tag) const;

  // The defaults the lines run with when the settings row cannot be read.
  static CollectorSettings Defaults();
};

inline constexpr int kDefaultIntervalMinutes = 15;
inline constexpr int kLongestIntervalMinutes = 24 * 60;
// The interval of a settings value: the default for none or less than a minute, at most a day.
int ClampInterval(int minutes);

// Result pages an engine reads per keyword: 3, and for more than 5 days of
// retention (days - 5) / 3 + 3, at most 6.
int PageCountForDays(int days);

// The filter list's built-in first entry.
const std::string& BuiltInFilterEntry();

// Writes one line to server.log (message followed by the date-time is the caller's business).
using StartupLog = std::function<void(const std::string& message)>;

// Fills the engine switches, limits, match settings and proxy from "select * from sysset".
// Returns false (and leaves the defaults) when the row cannot be read; `log` then gets
// the diagnostic line when the debug switch is on.
bool ReadSettingsRow(Connection& db, CollectorSettings& settings, const StartupLog& log);

// The built-in entry, then "|" + the filter column of every filterstring row, enabled
// or not. A read error is logged and ends the list where it stands.
std::string BuildFilterList(Connection& db, const StartupLog& log);
