#include "common/store/upgrade_schema.h"

#include <strings.h>

#include <iterator>
#include <vector>

#include "common/core/gbk.h"
#include "common/platform/clock.h"
#include "common/store/connection.h"
#include "common/store/fulltext_schema.h"
#include "common/store/postgres/pg_index_forms.h"
#include "common/store/store_place.h"

namespace {

bool Has(const std::vector<std::string>& names, const std::string& name) {
  for (const auto& n : names)
    if (strcasecmp(n.c_str(), name.c_str()) == 0) return true;
  return false;
}

// The item view as it has grown: without userdefine and bt, without bt, final.
const char* const kClsNewsTabFinal =
    " Create view clsnewstab as SELECT clstab.cls, keystrings.keyword,newstab.userdefine, newstab.title,newstab.bt, "
    "newstab.ID, newstab.dtime, newstab.nrzy, newstab.url, newstab.source, newstab.cjdate, newstab.nr, newstab.zt, "
    "clstab.clsid, newstab.newstype   FROM  (keystrings INNER JOIN clstab ON keystrings.clsid = clstab.clsid) INNER "
    "JOIN newstab ON keystrings.keyword = newstab.keyword;";

std::string Without(std::string text, const std::string& part) {
  size_t p = text.find(part);
  if (p != std::string::npos) text.erase(p, part.size());
  return text;
}

const char* const kVwOrderPageFirst =
    "create view vworderpage as select seltab.chk,OrderPage.id,orderpage.webname,orderpage.website,OrderTop.topname "
    "from seltab,OrderPage  , OrderTop where OrderTop.id=Orderpage.topid ";
const char* const kVwOrderPageWithCjfs =
    "create view vworderpage as select "
    "seltab.chk,OrderPage.id,orderpage.webname,orderpage.website,orderpage.isvalid,orderpage.cjfs,OrderTop.topname "
    "from seltab,OrderPage  , OrderTop where OrderTop.id=Orderpage.topid ";
const char* const kVwOrderPageFinal =
    "create view vworderpage as select "
    "seltab.chk,OrderPage.id,orderpage.webname,orderpage.isvalid,orderpage.website,orderpage.cjfs,orderpage.cjdt,"
    "OrderTop.topname from seltab,OrderPage  , OrderTop where OrderTop.id=Orderpage.topid ";
const char* const kVwOrder =
    "create view vworder as  SELECT blogstab.title, blogstab.id, blogstab.dtime, blogstab.nrzy, blogstab.url, "
    "blogstab.source, blogstab.zt, vworderpage.webname, vworderpage.website, vworderpage.topname  FROM blogstab "
    "INNER JOIN vworderpage ON blogstab.keyid = vworderpage.id ";
const char* const kClsFavorPage =
    " Create view  clsfavorpage as SELECT favorPage.id, favorCls.clsname, favorPage.clsid, favorPage.pagetitle, "
    "favorPage.pageurl FROM favorCls INNER JOIN favorPage ON favorCls.id = favorPage.clsid;";

// Settings columns in the order they were added: name, type, value written into the row ("" = none).
struct SettingsColumn {
  const char* name;
  const char* type;
  const char* value;  // UTF-8 SQL text of the value
};
const SettingsColumn kSettingsColumns[] = {
    {"bprox", "bit", "false"},
    {"bweixing", "bit", "true"},
    {"lastdt", "nvarchar(100)", ""},
    {"bicon", "bit", "true"},
    {"bwbcj", "bit", "true"},
    {"proxip", "nvarchar(100)", "''"},
    {"explorer", "nvarchar(200)", ""},
    {"proxport", "int", "80"},
    {"newstyle", "nvarchar(100)", ""},
    {"bk0", "nvarchar(100)", ""},
    {"bk1", "nvarchar(100)", ""},
    {"bk2", "nvarchar(200)", ""},
    {"st0", "int", ""},
    {"st1", "int", ""},
    {"bleft", "int", ""},
    {"btop", "int", ""},
    {"bwidth", "int", ""},
    {"bheight", "int", ""},
    {"news", "bit", "true"},
    {"OrderCjfs", "nvarchar(30)", "'极速采集'"},
    {"multiKey", "nvarchar(30)", "'只采集一次'"},
    {"blog", "bit", "true"},
    {"bbs", "bit", "true"},
    {"tieba", "bit", "true"},
    {"weibo", "bit", "true"},
    {"days", "int", "15"},
    {"pageopenstyle", "nvarchar(100)", "'系统内部'"},
    {"bClassbyKey", "bit", "true"},
    {"showweb", "bit", "true"},
    {"mainleft", "int", "0"},
    {"maintop", "int", "0"},
    {"mainwidth", "int", "0"},
    {"mainheight", "int", "0"},
    {"p5height", "int", "0"},
    {"p2width", "int", "0"},
    {"showstock", "bit", "true"},
    {"newsnum", "int", "10"},
    {"bbbsStyle", "bit", "false"},
};

// Indexes of our own for the page and count queries and the duplicate tests;
// they change no result. Created when missing, so a current file gets no statement.
// Each is shaped so that whichever plan SQLite picks for a hot query (it depends on
// what the statistics say) reads only a few thousand index entries:
struct SpeedIndex {
  const char* name;
  const char* statement;
};
const SpeedIndex kSpeedIndexes[] = {
    // A keyword's items of one kind in time order: keyword and category pages
    // (also when SQLite starts from the category's keywords), the recent titles of
    // admission. Counts of a keyword read the index alone.
    {"newstab_kwtype", "create index newstab_kwtype on newstab(keyword,newstype,dtime)"},
    // All items in time order, with the kind and the keyword, so that a newest-first
    // list over every keyword (forum-style pages) filters and joins before it reads
    // a row, and stops after one page; the purge by age.
    {"newstab_time", "create index newstab_time on newstab(dtime,newstype,keyword)"},
    // The unseen items alone: the new-item count every third second, the pop-up
    // list and the clear commands read a few thousand entries, not every item of
    // the window.
    {"newstab_new", "create index newstab_new on newstab(zt,dtime,newstype,keyword) where zt=0"},
    {"newstab_title", "create index newstab_title on newstab(title)"},
    {"newstab_bt", "create index newstab_bt on newstab(bt)"},
    {"blogstab_new", "create index blogstab_new on blogstab(zt,dtime,keyid) where zt=0"},
    {"blogstab_title", "create index blogstab_title on blogstab(title)"},
    {"keystrings_kwcls", "create index keystrings_kwcls on keystrings(keyword,clsid)"},
    {"keystrings_clsid", "create index keystrings_clsid on keystrings(clsid)"},
    // The duplicate look-ups of the editors and of the spreadsheet imports.
    {"weblink_website", "create index weblink_website on weblink(website)"},
    {"websource_website", "create index websource_website on websource(website)"},
    {"orderpage_website", "create index orderpage_website on OrderPage(website)"},
    {"filterstring_filter", "create index filterstring_filter on filterstring(filter)"},
    {"favorpage_pageurl", "create index favorpage_pageurl on favorPage(pageurl)"},
};

// On a server the unseen items' index also carries the item's id, so that the
// new-item count reads the index alone (PostgreSQL's partial index holds no row id);
// so does the time index, so that the newest items of a category are found on the
// index alone before any item is read (fulltext::PlanServerNewestOfCategory), and the
// index of keyword, kind and time, so that the walks per keyword and kind of a category
// read no item either (postgres/pg_keyword_walks.h).
const SpeedIndex kServerIndexForms[] = {
    {"newstab_kwtype", "create index newstab_kwtype on newstab(keyword,newstype,dtime) include (id)"},
    {"newstab_new", "create index newstab_new on newstab(zt,dtime,newstype,keyword) include (id) where zt=0"},
    {"newstab_time", "create index newstab_time on newstab(dtime,newstype,keyword) include (id)"},
};

// Indexes of earlier builds that the ones above replace. An index led by the item
// kind let SQLite walk every item of several kinds and sort them when it had no
// statistics; full indexes of the unseen flag looked useless to it after an ANALYZE.
const char* const kRetiredIndexes[] = {"newstab_dtime", "newstab_newstype_dtime", "newstab_unseen",
                                       "blogstab_unseen"};

// What the query planner is told about the item tables when a file has no
// statistics of its own: the shape of a well-filled file (a million items, 200
// keywords, few unseen items), so that it picks the indexes above also before the
// file has grown. Written for a table when any of its rows is missing (a new
// index, an old file); statistics of a real ANALYZE are kept.
const char* const kPlannerStatistics[][3] = {
    {"newstab", "newstab_kwtype", "1000000 5000 1000 1"},
    {"newstab", "newstab_time", "1000000 2 1 1"},
    {"newstab", "newstab_new", "10000 10000 2 1 1"},
    {"newstab", "newstab_title", "1000000 1"},
    {"newstab", "newstab_bt", "1000000 1"},
    {"newstab", "surl1", "1000000 1"},
    {"blogstab", "blogstab_new", "100 100 2 1"},
    {"blogstab", "blogstab_title", "10000 1"},
    {"blogstab", "blogstaburl", "10000 1"},
    {"keystrings", "keystrings_kwcls", "200 1 1"},
    {"keystrings", "keystrings_clsid", "200 10"},
    // The kept counts (fulltext_schema.h): a row per keyword and kind.
    {"newstab_counts", "newstab_counts_key", "2000 10 1"},
    // The kept counts per day: a row per keyword, kind and day of a year's items.
    {"newstab_daycounts", "newstab_daycounts_key", "100000 500 50 1"},
    {"newstab_daycounts", "newstab_daycounts_day", "100000 300"},
};

// The search sources a new table is given, as examples of the form (UTF-8): services
// that answer with RSS, each named with what it needs, so that "测试" shows at once
// whether it answers where the program runs.
struct SearchSourceExample {
  const char* name;
  const char* url;
  const char* encoding;
};
const SearchSourceExample kSearchSourceExamples[] = {
    {"必应新闻RSS（需要能访问必应）", "https://www.bing.com/news/search?q={keyword}&format=rss", "UTF-8"},
    {"谷歌新闻RSS（需要能访问谷歌）", "https://news.google.com/rss/search?q={keyword}&hl=zh-CN&gl=CN&ceid=CN:zh-Hans",
     "UTF-8"},
};
// Examples given by earlier versions: a row still exactly as given is renamed to the
// example's present name, or deleted while switched off when the service no longer
// answers (Baidu's RSS search ended in 2020). Rows the user changed stay as they are.
struct FormerExample {
  const char* name;
  const char* url;
  const char* nowNamed;   // nullptr: retired
};
const FormerExample kFormerSearchSourceExamples[] = {
    {"必应新闻RSS", "https://www.bing.com/news/search?q={keyword}&format=rss", "必应新闻RSS（需要能访问必应）"},
    {"谷歌新闻RSS", "https://news.google.com/rss/search?q={keyword}&hl=zh-CN&gl=CN&ceid=CN:zh-Hans",
     "谷歌新闻RSS（需要能访问谷歌）"},
    {"百度新闻RSS", "http://news.baidu.com/ns?word={keyword}&tn=newsrss&sr=0&cl=2&rn=20&ct=0", nullptr},
};

struct Failed {
  std::string text;
};

class Upgrade {
 public:
  Upgrade(Connection& db, const FulltextProgress& progress) : db_(db), progress_(progress) {}

  void Run() {
    // 1. Categories' display order.
    if (!Has(db_.ColumnNames("clstab"), "iord")) {
      Must("alter table clstab add COLUMN iord int");
      Must("update   clstab  set iord=clsid");
    }
    // 2. Settings columns.
    for (const auto& c : kSettingsColumns) {
      if (Has(db_.ColumnNames("sysset"), c.name)) continue;
      Must(std::string("alter table sysset add COLUMN ") + c.name + " " + c.type);
      if (*c.value) Must(std::string("update sysset set ") + c.name + "=" + c.value);
      if (std::string(c.name) == "bicon") {
        // An old unique constraint on the item address becomes a plain index.
        MayFail(" ALTER TABLE newstab DROP CONSTRAINT url");
        MayFail("Create Index surl1 ON newstab(url)");
      }
    }
    // 3. Item columns and the item view.
    if (!Has(db_.ColumnNames("newstab"), "newstype")) {
      Must("alter table newstab add COLUMN newstype nvarchar(100)");
      Must("update newstab set newstype='新闻'");
      MayFail("drop view clsnewstab");
      Must(Without(Without(kClsNewsTabFinal, "newstab.userdefine, "), "newstab.bt, "));
    }
    if (!Has(db_.ColumnNames("newstab"), "userdefine")) {
      Must("alter table newstab add COLUMN userdefine bit");
      MayFail("drop view clsnewstab");
      Must(Without(kClsNewsTabFinal, "newstab.bt, "));
    }
    if (!Has(db_.ColumnNames("newstab"), "bt")) {
      Must("alter table newstab add COLUMN bt nvarchar(240)");
      MayFail("drop view clsnewstab");
      Must(kClsNewsTabFinal);
    }
    // 4. Tables.
    auto tables = db_.TableNames();
    if (!Has(tables, "cjzt")) {
      Must("create table cjzt(lastdt nvarchar(100))");
      Must("insert into cjzt(lastdt) values(" + Q(FormatDateTimeFull(Now())) + ")");
    }
    if (!Has(tables, "websource"))
      Must("create table websource(id int identity(1,1) primary key ,webname nvarchar(100),website "
           "nvarchar(200),newstype nvarchar(50),idepth int )");
    if (!Has(tables, "OrderTop")) Must("create table OrderTop(id int identity(1,1) primary key ,TopName nvarchar(100),iord int )");
    if (!Has(tables, "OrderPage")) {
      MayFail("create table OrderPage(id int identity(1,1) primary key ,webname nvarchar(100),website "
              "nvarchar(200),topid int,isvalid bit )");
      MayFail(kVwOrderPageFirst);
      MayFail("create index blogstaburl on blogstab(url)");
      MayFail(kVwOrder);
    }
    if (!Has(tables, "urllist")) {
      Must("create table urllist(id int identity(1,1) primary key ,bt nvarchar(200),url nvarchar(200)  )");
      Must("create index urllistidx on urllist(url)");
      Must("create index btlistidx on urllist(bt)");
    }
    if (!Has(tables, "urlvisited")) {
      Must("create table urlvisited(id int identity(1,1) primary key , url nvarchar(220)  )");
      Must("create index urlvisitedidx on urlvisited(url)");
    }
    if (!Has(tables, "seltab")) {
      Must("create table seltab(chk bit)");
      Must("insert into seltab(chk) values(false)");
    }
    if (!Has(tables, "favorCls")) {
      Must("create table favorCls(id int identity(1,1) primary key,clsname nvarchar(200))");
      Must("insert into favorCls( clsname) values('默认分类')");
    }
    if (!Has(tables, "favorPage")) {
      Must("create table favorPage(id int identity(1,1) primary key,clsid int,pagetitle nvarchar(200),pageurl "
           "nvarchar(220))");
      Must(kClsFavorPage);
    }
    if (!Has(tables, "webgroup")) {
      Must("create table webgroup(id int identity(1,1) primary key, groupname nvarchar(200) )");
      Must("alter table keystrings alter column source nvarchar(255)");
      Must("insert into webgroup(groupname) values('默认')");
    }
    // 5. Collection mode of subscribed pages.
    if (!Has(db_.ColumnNames("orderpage"), "cjfs")) {
      Must("alter table orderpage add COLUMN cjfs nvarchar(20)");
      Must("update orderpage set cjfs='快速采集',isvalid=true");
      try {
        Run("drop view vworderpage");
        Run(kVwOrderPageWithCjfs);
      } catch (const StoreError&) {
      }
    }
    // 6. Groups of sources.
    if (!Has(db_.ColumnNames("websource"), "groupname")) {
      Must("alter table websource add COLUMN isvalid bit");
      Must("update websource set isvalid=true");
      Must("alter table websource add COLUMN groupname nvarchar(200)");
      Must("update websource set groupname='默认'");
      Must("update keystrings set source='系统内置'");
    }
    // 7. Keyword columns.
    if (!Has(db_.ColumnNames("keystrings"), "isvalid")) {
      Must("alter table keystrings add COLUMN isvalid bit");
      Must("update keystrings set isvalid=true");
    }
    if (!Has(db_.ColumnNames("keystrings"), "source")) {
      Must("alter table keystrings add COLUMN source nvarchar(20)");
      Must("update keystrings set source='全部'");
    }
    if (!Has(db_.ColumnNames("keystrings"), "cjdt1")) Must("alter table keystrings add COLUMN cjdt1 datetime");
    if (!Has(db_.ColumnNames("keystrings"), "cjdt3")) Must("alter table keystrings add COLUMN cjdt3 datetime");
    if (!Has(db_.ColumnNames("keystrings"), "cjdt2")) Must("alter table keystrings add COLUMN cjdt2 datetime");
    // 8, 9. Collection stamps of pages and sources.
    if (!Has(db_.ColumnNames("OrderPage"), "cjdt")) Must("alter table OrderPage add COLUMN cjdt datetime");
    if (!Has(db_.ColumnNames("websource"), "cjdt")) Must("alter table websource add COLUMN cjdt datetime");
    // 10. The final page view.
    auto pageView = db_.ColumnNames("vworderpage");
    if (!Has(pageView, "cjdt") || !Has(pageView, "cjfs")) {
      // A server makes a view only of tables that exist: on a new database the first
      // page views of step 4 failed before seltab was made, and are made here.
      const bool viewsOfMissingTables = db_.Place().ViewsMayNameMissingTables();
      if (viewsOfMissingTables || !pageView.empty()) Must("drop view vworderpage");
      Must(kVwOrderPageFinal);
      if (!viewsOfMissingTables && !Has(db_.TableNames(), "vworder")) Must(kVwOrder);
    }
    // 11. Filter words.
    if (!Has(db_.TableNames(), "filterstring")) {
      Must("create table filterstring(id int identity(1,1) primary key ,filter nvarchar(250),isvalid bit )");
      Must("insert into filterstring(filter,isvalid) values('代开 发票',true)");
    }
    // Whether a source's address answered with a feed when the collector last read it.
    if (!Has(db_.ColumnNames("websource"), "isfeed")) Must("alter table websource add COLUMN isfeed bit");
    // 12. Search services the user adds: a name, an address template holding {keyword}
    // (and optionally {page}), the keyword's encoding, the item kind, enabled, the last
    // collection. A new table comes with examples that answer with RSS, switched off.
    if (!Has(db_.TableNames(), "searchsource")) {
      Must("create table searchsource(id int identity(1,1) primary key ,webname nvarchar(100),searchurl "
           "nvarchar(250),kwcode nvarchar(20),newstype nvarchar(50),isvalid bit,cjdt datetime )");
      for (const auto& example : kSearchSourceExamples)
        Must(std::string("insert into searchsource(webname,searchurl,kwcode,newstype,isvalid) values('") +
             example.name + "','" + example.url + "','" + example.encoding + "','新闻',false)");
    }

    // 13. How collecting goes, as the collector reports it for the client: one row per
    // engine, host or store state (common/util/collect_state).
    // A file without it comes from a version whose search source examples were those of
    // kFormerSearchSourceExamples: they are mended once, here.
    if (!Has(db_.TableNames(), "collectstate")) {
      Must("create table collectstate(id int identity(1,1) primary key ,kind nvarchar(20),name nvarchar(200),"
           "state nvarchar(50),detail nvarchar(255),lastok datetime,lastfail datetime,dt datetime )");
      MendFormerSearchSourceExamples();
    }
    // 14. A polite collector: the least time between two requests of one source,
    // subscribed page or search source, in minutes (cjjg, 15 unless the user sets it),
    // and the validators (ETag, Last-Modified) of the last answer of each source and
    // subscribed page, sent back so that an unchanged feed answers 304.
    if (!Has(db_.ColumnNames("sysset"), "cjjg")) {
      Must("alter table sysset add COLUMN cjjg int");
      Must("update sysset set cjjg=15");
    }
    for (const char* table : {"websource", "orderpage"}) {
      const auto columns = db_.ColumnNames(table);
      if (!Has(columns, "etag")) Must(std::string("alter table ") + table + " add COLUMN etag nvarchar(255)");
      if (!Has(columns, "lastmod")) Must(std::string("alter table ") + table + " add COLUMN lastmod nvarchar(100)");
      // The basis those validators were read on (collector/lines/answer_basis.h).
      if (!Has(columns, "etagbasis")) Must(std::string("alter table ") + table + " add COLUMN etagbasis nvarchar(20)");
    }
    // The validators of the last answer of each search address of a search source, with
    // the basis its results were read on (collector/lines/search_validators.h).
    if (!Has(db_.TableNames(), "searchanswers"))
      Must("create table searchanswers(id int identity(1,1) primary key ,sourceid int,url memo,etag nvarchar(255),"
           "lastmod nvarchar(100),basis nvarchar(20),dt datetime )");
    // The keyword each address searched, so that the rows of a deleted keyword go with it.
    if (!Has(db_.ColumnNames("searchanswers"), "keyid")) Must("alter table searchanswers add COLUMN keyid int");
    // When each engine of a search line last finished a keyword (collector/lines/engine_stamps.h).
    if (!Has(db_.TableNames(), "enginestamps"))
      Must("create table enginestamps(id int identity(1,1) primary key ,keyid int,engine nvarchar(20),dt datetime )");
    // What the collector knows of a host it leaves alone, kept for its next run: the
    // failures in a row, the wait in seconds and when that wait began.
    {
      const auto columns = db_.ColumnNames("collectstate");
      if (!Has(columns, "failures")) Must("alter table collectstate add COLUMN failures int");
      if (!Has(columns, "waitsecs")) Must("alter table collectstate add COLUMN waitsecs int");
      if (!Has(columns, "waitfrom")) Must("alter table collectstate add COLUMN waitfrom datetime");
    }
    // The full-text index of the items and the kept counts (fulltext_schema.h),
    // built once for a file that lacks them. Without them (a SQLite without FTS5)
    // the statements read the items as they always did.
    // A server keeps them its own way (server_place).
    try {
      db_.Place().UpgradeTextIndex(db_, progress_);
    } catch (const StoreError&) {
    }
    // Our indexes for speed, with the planner's statistics for them.
    auto indexes = db_.IndexNames();
    for (const char* retired : kRetiredIndexes)
      if (Has(indexes, retired)) MayFail(std::string("drop index ") + retired);
    std::vector<ShippedIndex> present;
    for (const auto& ix : kSpeedIndexes) {
      const char* statement = ix.statement;
      for (const auto& form : kServerIndexForms)
        if (!db_.Place().IndexesHoldRowKey() && std::string(ix.name) == form.name) statement = form.statement;
      if (!Has(indexes, ix.name)) MayFail(statement);
      else present.push_back({ix.name, statement});
    }
    // A server's index of an earlier build's form is built again in the shipped form.
    db_.Place().RebuildChangedIndexes(db_, present);
    // On a server every reader has their own new items.
    db_.Place().UpgradeSeenState(db_);
    // The place's own upkeep: a server's autovacuum visits the walked tables often
    // enough to keep their visibility map.
    db_.Place().UpgradeUpkeepSettings(db_);
    // A file is told the statistics of kPlannerStatistics for every table that lacks any
    // of its rows; a server keeps its planner statistics itself (ANALYZE, autovacuum).
    db_.Place().SeedPlannerStatistics(db_, kPlannerStatistics, std::size(kPlannerStatistics));
  }

  void MendFormerSearchSourceExamples() {
    for (const auto& former : kFormerSearchSourceExamples) {
      const std::string row = std::string(" where webname='") + former.name + "' and searchurl='" + former.url + "'";
      if (former.nowNamed)
        MayFail(std::string("update searchsource set webname='") + former.nowNamed + "'" + row);
      else
        MayFail("delete from searchsource" + row + " and isvalid=false");
    }
  }

 private:
  void Run(const std::string& utf8) { db_.Execute(Utf8ToGbk(utf8)); }
  void Must(const std::string& utf8) {
    try {
      Run(utf8);
    } catch (const StoreError& e) {
      throw Failed{e.what()};
    }
  }
  void MayFail(const std::string& utf8) {
    try {
      Run(utf8);
    } catch (const StoreError&) {
    }
  }

  Connection& db_;
  const FulltextProgress& progress_;
};

}  // namespace

bool UpgradeSchema(Connection& db, const std::function<void(const std::string& message)>& reportFailure,
                   const std::function<void(std::int64_t done, std::int64_t total)>& indexProgress) {
  try {
    // A database its administrator created empty gets the shipped layout and rows.
    if (db.Place().LayOutWhenEmpty(db)) return true;
    Upgrade(db, indexProgress).Run();
    return true;
  } catch (const Failed& f) {
    if (reportFailure) reportFailure("升级旧版数据库时失败,请和开发人员联系："_gbk + f.text);
    return false;
  } catch (const std::exception& e) {
    if (reportFailure) reportFailure("升级旧版数据库时失败,请和开发人员联系："_gbk + e.what());
    return false;
  }
}
