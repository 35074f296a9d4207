/*
 * Loads the client's settings from the sysset row, the filterstring table and news.ini, and keeps
 * one process-wide instance. LoadClientSettings starts from the constructor's defaults and lets
 * ReadSysset overwrite them column by column. It then builds the filter list and reads the ini
 * values. A failure in sysset or filterstring leaves the defaults or the built-in entry in place
 * instead of propagating. ZoomText and WriteZoomSetting handle the zoom percentage on their own.
 */
#include "client/app/client_settings.h"

#include <cmath>
#include <functional>
#include <vector>

#include "common/core/gbk.h"
#include "common/platform/program_folder.h"
#include "common/store/connection.h"
#include "common/util/ini.h"

ClientSettings::ClientSettings()
    : webopenstyle("系统内部"_gbk),
      wbuser("模糊匹配"_gbk),
      wbpwd("全文匹配"_gbk),
      newstyle("自动弹窗"_gbk),
      bk0("不限网站"_gbk) {}

// A function-local static, built once on the first call with the constructor's defaults, not with
// database values.
ClientSettings& Settings() {
  static ClientSettings settings;
  return settings;
}

bool ReadSysset(Connection& db, ClientSettings& s) {
  Recordset rs;
  try {
    rs = db.Open("select * from sysset");
  } catch (const std::exception&) {
    return false;
  }
  // An empty table counts as failure, and s keeps every default.
  if (rs.Eof()) return false;
  auto text = [&](const char* f) { return rs[f].AsString(); };
  auto num = [&](const char* f) { return rs[f].AsInt(); };
  auto flag = [&](const char* f) { return rs[f].AsBool(); };
  // The columns in the order the client has always read them; a failing column
  // ends the reading and the columns read so far keep their values.
  const std::vector<std::function<void()>> steps = {
      [&] { s.autorefreshtime = num("autorefreshtime"); },
      [&] { s.clshomenum = num("clshomenum"); },
      [&] { s.bicon = flag("bicon"); },
      [&] { s.btop = num("btop"); },
      [&] { s.bleft = num("bleft"); },
      [&] { s.bheight = num("bheight"); },
      [&] { s.bwidth = num("bwidth"); },
      [&] { s.bprox = flag("bprox"); },
      [&] { s.proxip = text("proxip"); },
      [&] {
        // The zero checks on the browser box share this step with proxport, so they are skipped
        // when proxport or any earlier column throws. A height of 0 becomes 700 and a width of 0
        // becomes 800.
        s.proxport = num("proxport");
        if (s.bheight == 0) s.bheight = 700;
        if (s.bwidth == 0) s.bwidth = 800;
      },
      [&] { s.simnum = num("simnum"); },
      [&] { s.clsnum = num("clsnum"); },
      [&] { s.webopenstyle = text("webopenstyle"); },
      [&] { s.newinfo = text("newinfo"); },
      [&] { s.jysoft = text("jysoft"); },
      [&] { s.stockweb = text("stockweb"); },
      [&] { s.showweb = flag("showweb"); },
      [&] { s.showstock = flag("showstock"); },
      [&] { s.news = flag("news"); },
      [&] { s.blog = flag("blog"); },
      [&] { s.bbs = flag("bbs"); },
      [&] { s.explorer = text("explorer"); },
      [&] { s.tieba = flag("tieba"); },
      [&] { s.OrderCjfs = text("OrderCjfs"); },
      [&] { s.bweixing = flag("bweixing"); },
      [&] { s.weibo = flag("weibo"); },
      [&] { s.days = num("days"); },
      [&] { s.p5height = num("p5height"); },
      [&] { s.p2width = num("p2width"); },
      [&] { s.mainleft = num("mainleft"); },
      [&] { s.maintop = num("maintop"); },
      [&] { s.mainwidth = num("mainwidth"); },
      [&] { s.mainheight = num("mainheight"); },
      [&] { s.newsnum = num("newsnum"); },
      [&] { s.st1 = num("st1"); },
      [&] { s.bClassbyKey = flag("bClassbyKey"); },
      [&] { s.multiKey = text("multiKey"); },
      [&] { s.pageopenstyle = text("pageopenstyle"); },
      [&] {
        // For these three, an empty text keeps the constructor's default, unlike the other text
        // columns, which take whatever is stored.
        if (auto v = text("wbuser"); !v.empty()) s.wbuser = v;
      },
      [&] {
        if (auto v = text("wbpwd"); !v.empty()) s.wbpwd = v;
      },
      [&] {
        if (auto v = text("newstyle"); !v.empty()) s.newstyle = v;
      },
      [&] {
        // A zero or negative st0 keeps the default of 2.
        if (int v = num("st0"); v > 0) s.st0 = v;
      },
      [&] { s.multimedia = num("st1") != 0; },
      [&] { s.bbbsStyle = flag("bbbsStyle"); },
      [&] {
        // cjjg is optional: a missing column or a value of 0 or less keeps 15 minutes.
        if (rs.HasField("cjjg") && num("cjjg") > 0) s.cjjg = num("cjjg");
      },
  };
  for (const auto& step : steps) {
    try {
      step();
    } catch (const std::exception&) {
      // Stops at the first step that throws, so later steps, including the fix-ups above, never
      // run, yet the function still returns true.
      break;
    }
  }
  return true;
}

const std::string& QuickSearchFilterEntry() {
  // Advertising that always stays out of the quick search, before the user's words.
  static const std::string entry = "办理 假证"_gbk;
  return entry;
}

std::string BuildFilterList(Connection& db) {
  std::string list = QuickSearchFilterEntry();
  auto rs = db.Open("select * from filterstring");
  for (; !rs.Eof(); rs.Next()) list += "|" + rs["filter"].AsString();
  return list;
}

void ReadIniSettings(ClientSettings& s) {
  const std::string folder = ProgramFolder();
  s.softname = ReadIniSetting(folder, "sys", "softname");
  s.detail = ReadIniSetting(folder, "sys", "Detail");
  s.zoom = ReadIniSetting(folder, "sys", "zoom");
}

std::string ZoomText(const std::string& iniZoom, int screenWidth) {
  std::string zoom = iniZoom;
  // For example, a 1920-pixel screen gives 1920 / 1400 * 100 = 137.14, rounded to 137.
  if (zoom.empty()) zoom = std::to_string(static_cast<int>(std::lround(screenWidth / 1400.0 * 100)));
  int value = 0;
  try {
    // std::stoi throws on text without a leading number, so such text ends as 0 and then as "100".
    value = std::stoi(zoom);
  } catch (const std::exception&) {
    value = 0;
  }
  if (value < 100) return "100";
  return std::to_string(value);
}

ClientSettings LoadClientSettings(Connection& db) {
  ClientSettings s;
  ReadSysset(db, s);
  try {
    s.filterList = BuildFilterList(db);
  } catch (const std::exception&) {
    // If filterstring can't be read, the list is only the built-in entry.
    s.filterList = QuickSearchFilterEntry();
  }
  ReadIniSettings(s);
  return s;
}

void WriteZoomSetting(const std::string& zoom) {
  try {
    // Write failures are ignored.
    WriteIniSetting(ProgramFolder(), "sys", "zoom", zoom);
  } catch (const std::exception&) {
  }
}
