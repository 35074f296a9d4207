// Feeds in the client: the source list as an outline (OPML) file and back, the
// "发现RSS订阅源…" button of the source and subscription dialogs, the grid's feed column.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "client/app/prompts.h"
#include "client/dialogs/site_dialog.h"
#include "client/dialogs/source_dialog.h"
#include "client/dialogs/sources_window.h"
#include "client/list_rules/opml_sources.h"
#include "client/list_rules/source_rules.h"
#include "collector/feeds/feed_lookup.h"
#include "client/widgets/select_grid.h"
#include "common/core/gbk.h"
#include "common/qt/gbk_qt.h"
#include "common/store/connection.h"
#include "tests/client/dialogs_driver.h"
#include "tests/support/fake_server.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_program_folder.h"

namespace {

// Shared fixture files are found relative to the source tree; tests that need them skip when they
// are absent.
const std::string kRealFeeds = NEWSDESK_SOURCE_DIR "/../shared/fixtures/real/feeds/";

// Reads bytes unchanged, so GBK or UTF-8 content reaches the importer as it is on disk; a file
// that cannot be opened yields an empty string, which one test uses to decide to skip.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FeedSources : public ::testing::Test {
 protected:
  void SetUp() override {
    if (store.ServerMissing()) GTEST_SKIP() << PgCluster::SkipReason();
  }
  // Every test starts with no sources and only the default group, so the group and source counts
  // below are exact.
  FeedSources() {
    db.Execute("delete from websource");
    db.Execute("delete from webgroup where groupname<>" + Q("默认"_gbk));
  }
  // The where text is spliced into the SQL as is; the default 1=1 counts every row of the table.
  int Count(const std::string& table, const std::string& where = "1=1") {
    return db.Open("select count(1) as n from " + table + " where " + where)["n"].AsInt();
  }
  // Inserts a valid source of depth 1 with the news type, in the given group, marked as a feed or
  // a page.
  void AddSource(const std::string& name, const std::string& address, const std::string& group, bool feed) {
    db.Execute("insert into websource(webname,website,newstype,idepth,groupname,isvalid,isfeed) values(" + Q(name) +
               "," + Q(address) + "," + Q("新闻"_gbk) + ",1," + Q(group) + ",true," + (feed ? "true" : "false") + ")");
  }
  // Records a non-fatal failure naming the child when the widget has none of that name and type.
  template <class T>
  static T* Child(QWidget* w, const char* name) {
    T* child = w->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  TempProgramFolder folder;
  FixtureStore store{folder};
  Connection& db = *store;
};

// One address of the file is already stored, so it is skipped rather than added twice, and the
// file's four folders become four groups.
TEST_F(FeedSources, NetNewsWireOutlineCreatesGroupsFromFoldersAndSkipsKnownAddresses) {
  const std::string path = kRealFeeds + "g12_opml_folders_no_title_attrs_nnw.opml";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "the shared real feeds are absent";
  const std::string file = ReadFile(path);
  AddSource("已有"_gbk, "http://daringfireball.net/feeds/main", "默认"_gbk, true);
  const OpmlImport first = ImportOpmlSources(db, file);
  ASSERT_TRUE(first.readable);
  EXPECT_EQ(first.skipped, 1);
  EXPECT_EQ(first.groupsAdded, 4);
  EXPECT_GT(first.added, 50);
  for (const char* group : {"Programming", "Macintosh", "Weblogs", "Writers"})
    EXPECT_EQ(Count("webgroup", std::string("groupname='") + group + "'"), 1) << group;
  // The stored total is the imported sources plus the one added beforehand, and every one is a
  // valid feed of depth 1.
  EXPECT_EQ(Count("websource"), first.added + 1);
  EXPECT_EQ(Count("websource", "isfeed=true and isvalid=true and idepth=1"), first.added + 1);
  // names from text, addresses as the source dialog stores them, top-level sources in 默认
  Recordset julia = db.Open("select * from websource where website='http://jvns.ca/atom.xml'");
  ASSERT_FALSE(julia.Eof());
  EXPECT_EQ(julia["webname"].AsString(), "Julia Evans");
  EXPECT_EQ(julia["groupname"].AsString(), "默认"_gbk);
  EXPECT_EQ(julia["newstype"].AsString(), "新闻"_gbk);
  EXPECT_EQ(Count("websource", "website='http://feeds.feedburner.com/alistapart/main' and groupname='Programming'"), 1);
  // the same file again adds nothing
  const OpmlImport again = ImportOpmlSources(db, file);
  EXPECT_EQ(again.added, 0);
  EXPECT_EQ(again.skipped, first.added + 1);
  EXPECT_EQ(again.groupsAdded, 0);
}

// Feed addresses keep the case of their paths (feedburner tells "/NSHipster" from
// "/nshipster"), while an address stored lower-cased by an earlier version still
// counts as the same source.
TEST_F(FeedSources, OutlineAddressesKeepTheCaseOfTheirPaths) {
  const std::string path = kRealFeeds + "g12_opml_folders_no_title_attrs_nnw.opml";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "the shared real feeds are absent";
  AddSource("BAD YEWEX", "http://feeds.feedburner.com/badyewex", "默认"_gbk, true);
  const OpmlImport r = ImportOpmlSources(db, ReadFile(path));
  ASSERT_TRUE(r.readable);
  EXPECT_EQ(r.skipped, 1);
  const auto Stored = [&](const std::string& address) {
    std::vector<std::string> out;
    for (Recordset rs = db.Open("select website from websource where website=" + Q(address)); !rs.Eof(); rs.Next())
      out.push_back(rs["website"].AsString());
    return out;
  };
  // Each of these comes back in exactly the case it has in the file.
  for (const char* address : {"http://feeds.feedburner.com/NSHipster", "http://appcamp4girls.com/blog?format=RSS",
                              "http://www.zathras.de/angelweb/BlogRSSFeed.rss"})
    EXPECT_EQ(Stored(address), std::vector<std::string>{address});
  EXPECT_EQ(Stored("http://feeds.feedburner.com/BadYewex"),
            std::vector<std::string>{"http://feeds.feedburner.com/badyewex"});
}

TEST_F(FeedSources, AFileThatIsNoOutlineStoresNothing) {
  const std::string good = ReadFile(kRealFeeds + "g11_opml_flat_zh_ncr_stringer.opml");
  if (good.empty()) GTEST_SKIP() << "the shared real feeds are absent";
  // A file cut in half and an RSS document that is no outline are both unreadable, and neither
  // leaves any source or group behind beyond the default group.
  for (const std::string& bad : {good.substr(0, good.size() / 2), std::string("<rss><channel/></rss>")}) {
    const OpmlImport r = ImportOpmlSources(db, bad);
    EXPECT_FALSE(r.readable);
    EXPECT_EQ(Count("websource"), 0);
    EXPECT_EQ(Count("webgroup"), 1);
  }
  // The whole file then imports its five sources, names stored as GBK text.
  const OpmlImport r = ImportOpmlSources(db, good);
  EXPECT_TRUE(r.readable);
  EXPECT_EQ(r.added, 5);
  EXPECT_EQ(Count("websource", "webname=" + Q("云风的 BLOG"_gbk) + " and website='https://blog.codingnow.com/'"), 1);
}

// The three sources cover a feed in the default group, a page (isfeed false) in a second group,
// and a name with an ampersand and quotes plus an address with an ampersand, all of which must
// survive the outline's escaping.
TEST_F(FeedSources, ExportedOutlineReadsBackIntoTheSameSources) {
  db.Execute("insert into webgroup(groupname) values(" + Q("财经"_gbk) + ")");
  AddSource("新华网要闻"_gbk, "http://www.news.example/rss/yw.xml", "默认"_gbk, true);
  AddSource("财经网"_gbk, "http://www.caijing.example/", "财经"_gbk, false);
  AddSource("A&B \"时评\""_gbk, "http://www.ab.example/feed?x=1&y=2", "财经"_gbk, true);
  // Builds one name|address|group|feed-or-page string per source, so the comparison ignores row
  // order.
  const auto Sources = [&] {
    std::set<std::string> rows;
    Recordset rs = db.Open("select webname,website,groupname,isfeed from websource");
    for (; !rs.Eof(); rs.Next())
      rows.insert(rs["webname"].AsString() + "|" + rs["website"].AsString() + "|" + rs["groupname"].AsString() + "|" +
                  (rs["isfeed"].AsBool() ? "feed" : "page"));
    return rows;
  };
  const std::set<std::string> before = Sources();
  const std::string opml = SourcesAsOpml(db);
  // Removing the sources and the second group forces the import to recreate that group
  // (groupsAdded 1), while the default group stays.
  db.Execute("delete from websource");
  db.Execute("delete from webgroup where groupname=" + Q("财经"_gbk));
  const OpmlImport r = ImportOpmlSources(db, opml);
  EXPECT_EQ(r.added, 3);
  EXPECT_EQ(r.groupsAdded, 1);
  EXPECT_EQ(Sources(), before);
}

TEST_F(FeedSources, WindowExportsAndImportsOutlinesAndShowsTheFeedColumn) {
  AddSource("滨江晚报"_gbk, "http://news.binjiang.example/rss.xml", "默认"_gbk, true);
  const std::string file = folder.Path() + "sources.opml";
  std::vector<std::string> messages;
  // Every message prompt is recorded, and both save and open file prompts answer with the same
  // path, so the export writes the file the import later reads.
  SetPromptResponder([&](const PromptRequest& r) {
    PromptReply reply;
    if (r.kind == PromptKind::Message) messages.push_back(r.text);
    if (r.kind == PromptKind::SaveFile || r.kind == PromptKind::OpenFile) reply.value = file;
    return reply;
  });
  {
    TfrmWebSource window(db);
    ASSERT_EQ(window.Grid()->RowCount(), 1);
    EXPECT_TRUE(window.Grid()->Bool(0, "isfeed"));
    Child<QPushButton>(&window, "btnExportOpml")->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "导出OPML完成，保存在文件:"_gbk + file);
    EXPECT_NE(ReadFile(file).find("xmlUrl=\"http://news.binjiang.example/rss.xml\""), std::string::npos);
    // Exporting leaves the window unchanged; importing marks it changed, and the grid is reloaded
    // with the imported row.
    EXPECT_FALSE(window.Changed());
  }
  db.Execute("delete from websource");
  {
    TfrmWebSource window(db);
    Child<QPushButton>(&window, "btnImportOpml")->click();
    EXPECT_EQ(messages.back(), "导入OPML完成，新增信息源1个，0个网址已存在而跳过。"_gbk);
    EXPECT_TRUE(window.Changed());
    ASSERT_EQ(window.Grid()->RowCount(), 1);
    EXPECT_EQ(window.Grid()->Text(0, "webname"), "滨江晚报"_gbk);
    // A truncated outline in the same file makes the next import report the error message instead
    // of a count.
    std::ofstream(file) << "<opml><body><outline";
    Child<QPushButton>(&window, "btnImportOpml")->click();
    EXPECT_EQ(messages.back(), "导入OPML出错，请确认是否有效的OPML文件，未导入任何信息源!"_gbk);
  }
  // Clears the responder so later tests do not inherit it.
  SetPromptResponder({});
}

// Serves an index page announcing two feeds (an RSS one with a title and an Atom one without), a
// page with none, a bare feed, a titled feed, and two delayed copies of the titled feed at 6 s and
// 3 s. Page text is sent as UTF-8, hence the conversions from the tests' GBK strings.
class FeedFinder : public FeedSources {
 protected:
  FeedFinder() {
    server.Route("/index.html",
                 FakeServer::Page("<html><head><link rel=\"alternate\" type=\"application/rss+xml\" title=\"" +
                                      GbkToUtf8("要闻"_gbk) + "\" href=\"/rss/yw.xml\">"
                                      "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"/atom.xml\">"
                                      "</head><body>page</body></html>",
                                  "UTF-8"));
    server.Route("/plain.html", FakeServer::Page("<html><head><title>x</title></head><body></body></html>"));
    FakeServer::Reply feed = FakeServer::Page("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel/></rss>");
    feed.contentType = "application/rss+xml";
    server.Route("/rss/yw.xml", feed);
    FakeServer::Reply titled =
        FakeServer::Page("<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>" +
                         GbkToUtf8("每日要闻"_gbk) + "</title></channel></rss>");
    titled.contentType = "application/rss+xml";
    server.Route("/titled.xml", titled);
    // Slower than the collector's five seconds, well inside the finder's twenty.
    server.Route("/slow.xml", FakeServer::Delayed(titled, 6000));
    server.Route("/slower.xml", FakeServer::Delayed(titled, 3000));
  }
  FakeServer server;
  PromptScript prompts;
  ModalDriver modals;
};

// Showing each dialog gives the button its laid-out width. The caption's advance plus one font
// height must fit: with a 16 px line, a 100 px caption needs a button of at least 116 px, 8 px on
// each side.
TEST_F(FeedSources, TheFinderButtonLeavesRoomAroundItsCaption) {
  Tfrmaddsource source(db);
  Tfrmaddweb subscription;
  subscription.ShowExtraRows();
  subscription.ShowFeedFinder();
  for (QDialog* dialog : std::initializer_list<QDialog*>{&source, &subscription}) {
    dialog->show();
    auto* find = Child<QPushButton>(dialog, "btnFindFeed");
    const QFontMetrics metrics = find->fontMetrics();
    // At least half a line's height free on either side of the caption.
    EXPECT_GE(find->width() - metrics.horizontalAdvance(find->text()), metrics.height())
        << dialog->objectName().toStdString() << ": " << find->width() << " px for a caption of "
        << metrics.horizontalAdvance(find->text());
    dialog->hide();
  }
}

TEST_F(FeedFinder, SourceDialogTakesAnAnnouncedFeedOrKeepsThePage) {
  Tfrmaddsource dialog(db);
  auto* address = Child<QLineEdit>(&dialog, "Edit2");
  auto* find = Child<QPushButton>(&dialog, "btnFindFeed");
  EXPECT_EQ(ToGbk(find->text()), "发现RSS订阅源…"_gbk);

  address->setText(FromGbk(server.Url("/index.html")));
  std::vector<std::string> offered;
  // The chooser lists the announced feeds in page order; picking row 0 and using it puts the
  // titled RSS feed's address into the field.
  modals.Then([&](QDialog* d) {
    auto* list = Child<QListWidget>(d, "lstFeeds");
    for (int i = 0; i < list->count(); ++i) offered.push_back(ToGbk(list->item(i)->text()));
    list->setCurrentRow(0);
    Child<QPushButton>(d, "btnUseFeed")->click();
  });
  find->click();
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_NE(offered[0].find("要闻"_gbk), std::string::npos);
  EXPECT_EQ(ToGbk(address->text()), server.Url("/rss/yw.xml"));

  address->setText(FromGbk(server.Url("/index.html")));
  // Keeping the page leaves the address as typed; Pending 0 shows both queued handlers were used
  // and no other chooser opened.
  modals.Then([&](QDialog* d) { Child<QPushButton>(d, "btnKeepPage")->click(); });
  find->click();
  EXPECT_EQ(ToGbk(address->text()), server.Url("/index.html"));
  EXPECT_EQ(modals.Pending(), 0u);

  // A feed address itself and a page without feeds open no chooser; each gives a message instead,
  // in that order.
  address->setText(FromGbk(server.Url("/rss/yw.xml")));
  find->click();
  address->setText(FromGbk(server.Url("/plain.html")));
  find->click();
  EXPECT_EQ(prompts.messages, (std::vector<std::string>{"该网址本身就是RSS订阅源，采集时将直接读取其中的文章。"_gbk,
                                                        "该网页没有提供RSS订阅源。"_gbk}));
}

// The plain links dialog hides the finder; it appears only after both ShowExtraRows and
// ShowFeedFinder.
TEST_F(FeedFinder, SubscriptionDialogShowsTheFinderAndCommonLinksDoNot) {
  Tfrmaddweb links;
  EXPECT_TRUE(Child<QPushButton>(&links, "btnFindFeed")->isHidden());
  Tfrmaddweb subscription;
  subscription.ShowExtraRows();
  subscription.ShowFeedFinder();
  EXPECT_FALSE(Child<QPushButton>(&subscription, "btnFindFeed")->isHidden());
  auto* address = Child<QLineEdit>(&subscription, "Edit2");
  address->setText(FromGbk(server.Url("/index.html")));
  // Row 1 is the Atom feed, whose relative href comes back as a full address on the fake server.
  modals.Then([&](QDialog* d) {
    Child<QListWidget>(d, "lstFeeds")->setCurrentRow(1);
    Child<QPushButton>(d, "btnUseFeed")->click();
  });
  Child<QPushButton>(&subscription, "btnFindFeed")->click();
  EXPECT_EQ(ToGbk(address->text()), server.Url("/atom.xml"));
}

// The click returns only when the 6 s look-up ends, and the event loop keeps running meanwhile, so
// the timer at 1 s reads the busy caption, which offers cancelling. Afterwards the caption is
// back, and the empty name field takes the feed's channel title.
TEST_F(FeedFinder, ASlowSiteIsWaitedForWhileTheDialogLivesAndItsTitleNamesTheSource) {
  Tfrmaddsource dialog(db);
  auto* name = Child<QLineEdit>(&dialog, "Edit1");
  auto* address = Child<QLineEdit>(&dialog, "Edit2");
  auto* find = Child<QPushButton>(&dialog, "btnFindFeed");
  address->setText(FromGbk(server.Url("/slow.xml")));
  // While the finder waits the window keeps working: a timer fires and the
  // button says it is busy.
  QString busyText;
  QTimer::singleShot(1000, &dialog, [&] { busyText = find->text(); });
  find->click();
  EXPECT_TRUE(busyText.contains(FromGbk("取消"_gbk))) << busyText.toStdString();
  EXPECT_EQ(ToGbk(find->text()), "发现RSS订阅源…"_gbk);
  EXPECT_EQ(prompts.messages, std::vector<std::string>{"该网址本身就是RSS订阅源，采集时将直接读取其中的文章。"_gbk});
  EXPECT_EQ(ToGbk(name->text()), "每日要闻"_gbk);
  EXPECT_EQ(ToGbk(address->text()), server.Url("/slow.xml"));

  // The source is stored with its feed mark at once.
  Child<QPushButton>(&dialog, "BitBtn1")->click();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.Entry().isfeed);
  EXPECT_TRUE(AddWebSource(db, dialog.Entry()).empty());
  EXPECT_EQ(Count("websource", "isfeed=true and webname=" + Q("每日要闻"_gbk)), 1);
}

TEST_F(FeedFinder, ANameTypedStaysAndACancelledSearchChangesNothing) {
  Tfrmaddsource dialog(db);
  auto* name = Child<QLineEdit>(&dialog, "Edit1");
  auto* address = Child<QLineEdit>(&dialog, "Edit2");
  auto* find = Child<QPushButton>(&dialog, "btnFindFeed");
  name->setText(FromGbk("我的名字"_gbk));
  address->setText(FromGbk(server.Url("/titled.xml")));
  // A name typed before the search is not replaced by the feed's title.
  find->click();
  EXPECT_EQ(ToGbk(name->text()), "我的名字"_gbk);

  name->clear();
  address->setText(FromGbk(server.Url("/slower.xml")));
  prompts.messages.clear();
  // The second click, made by the timer while the 3 s look-up is busy, cancels it: the outer click
  // returns with no message, the name left empty and the caption restored.
  QTimer::singleShot(300, &dialog, [&] { find->click(); });  // 取消
  find->click();
  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_TRUE(name->text().isEmpty());
  EXPECT_EQ(ToGbk(find->text()), "发现RSS订阅源…"_gbk);
}

TEST_F(FeedFinder, ACancelAbandonsTheRequestInFlight) {
  // The site answers after 6 s; the look-up is cancelled once the request has reached
  // it, and comes back cancelled instead of with that answer.
  std::atomic<bool> cancel{false};
  FeedLookup lookup;
  // The look-up runs on its own thread; the loop waits until the server has seen the request, so
  // the cancel lands while it is in flight.
  std::thread finder([&] { lookup = LookUpFeeds(server.Url("/slow.xml"), kFeedLookupTimeoutMs, &cancel); });
  while (server.RequestsFor("/slow.xml").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  cancel = true;
  finder.join();
  EXPECT_TRUE(lookup.cancelled);
  EXPECT_FALSE(lookup.reached);
  EXPECT_FALSE(lookup.timedOut);
  EXPECT_TRUE(lookup.title.empty());

  // Cancelled before it starts: no request at all.
  const FeedLookup never = LookUpFeeds(server.Url("/titled.xml"), kFeedLookupTimeoutMs, &cancel);
  EXPECT_TRUE(never.cancelled);
  EXPECT_TRUE(server.RequestsFor("/titled.xml").empty());
}

TEST_F(FeedFinder, NoAnswerInTimeSaysItTimedOut) {
  // A 1 s limit against a 3 s answer ends as timed out. An address with no route answers in time
  // but reaches no feed, so it is neither reached nor timed out.
  const FeedLookup late = LookUpFeeds(server.Url("/slower.xml"), 1000);
  EXPECT_FALSE(late.reached);
  EXPECT_TRUE(late.timedOut);
  const FeedLookup missing = LookUpFeeds(server.Url("/nowhere.xml"), 1000);
  EXPECT_FALSE(missing.reached);
  EXPECT_FALSE(missing.timedOut);
}

}  // namespace
