#pragma once
// The client's start-up state read from the settings row `sysset`, the filter
// list and news.ini (section "sys"). Loaded once by the start-up; the settings
// dialog and some menu commands change the values for the running session.
// All text is GBK.
#include <string>

class Connection;

struct ClientSettings {
  // news.ini
  std::string softname;   // product name for captions, tray hint, page titles
  std::string detail;     // debug switch text ("YES" ignoring case = on)
  std::string zoom;       // zoom percentage text of the result pane

  // sysset, with the client's defaults before the row is read
  int autorefreshtime = 180;
  int clshomenum = 10;        // items per column on overview pages
  int clsnum = 200;           // page size of paged pages
  int days = 0;               // retention and display window
  int cjjg = 15;              // minutes between two requests of one source, page or search source
  std::string webopenstyle;   // common links: "系统内部" / "默认浏览器"
  std::string pageopenstyle;  // result links: "系统内部" / "默认浏览器" / "指定浏览器"
  std::string explorer;       // browser program for "指定浏览器"
  int simnum = 75;
  std::string wbuser;         // match mode
  std::string wbpwd;          // match scope
  std::string newinfo;        // alerts "打开" / "关闭"
  std::string newstyle;       // alert style "自动弹窗" / "播放声音"
  std::string bk0;            // source scope (hidden)
  std::string jysoft;         // trading program path
  std::string stockweb;       // chosen quote site
  bool news = false, blog = false, bbs = false, tieba = false, weibo = false, bweixing = false;
  bool showweb = false;       // common-links panel
  bool showstock = false;     // stock buttons and menu entries
  bool bbbsStyle = false;     // forum style
  bool bClassbyKey = false;   // category pages grouped by keyword
  int st0 = 2;                // user-source crawl mode (hidden)
  int st1 = 0;                // common-links list view / multimedia
  bool multimedia = false;    // built-in browser multimedia (st1 != 0)
  int bleft = 0, btop = 0, bwidth = 0, bheight = 0;  // built-in browser box
  int mainleft = 0, maintop = 0, mainwidth = 0, mainheight = 0;
  int p5height = 0, p2width = 0;
  bool bprox = false;
  std::string proxip;
  int proxport = 0;
  std::string OrderCjfs;
  std::string multiKey;
  bool bicon = false;         // minimise to tray
  int newsnum = 0;

  // The filter list: a fixed first entry, then "|" + each filterstring row.
  std::string filterList;

  ClientSettings();  // the defaults of the start-up (step "set the defaults")
};

// The process-wide settings of the client (user-interface thread).
ClientSettings& Settings();

// Reads "select * from sysset" in the start-up's column order into `s`; a
// failing column ends the reading and keeps what was read so far. Returns
// false when the query itself fails or the table has no row.
bool ReadSysset(Connection& db, ClientSettings& s);

// The filter list of the new-keyword search: the built-in first entry, then
// "|" + filter of every filterstring row in table order (whatever its isvalid).
std::string BuildFilterList(Connection& db);
// The built-in first entry of that list (the collector has its own, BuiltInFilterEntry).
const std::string& QuickSearchFilterEntry();

// news.ini "softname", "Detail" and "zoom" of the program folder.
void ReadIniSettings(ClientSettings& s);

// The zoom rule: an empty text becomes round(screenWidth / 1400 * 100); any
// value below 100 becomes "100".
std::string ZoomText(const std::string& iniZoom, int screenWidth);

// Writes news.ini "zoom".
void WriteZoomSetting(const std::string& zoom);

// Defaults + sysset + filter list + news.ini in one call.
ClientSettings LoadClientSettings(Connection& db);
