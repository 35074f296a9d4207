// The generated pages as the result pane shows them: every page kind, loaded in the
// real web view, finds its pictures and style sheets in the page folder and nothing
// outside it; a failed load shows the error text with the address and a retry link.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>

#include <filesystem>
#include <fstream>
#include <functional>

#include "client/pages/snapshot.h"
#include "client/webview/page_folder.h"
#include "client/startup/program_entry.h"
#include "client/webview/url_schemes.h"
#include "client/webview/web_view.h"
#include "tests/client/pages_fixture.h"
#include "tests/support/fake_server.h"
#include "tests/support/test_hooks.h"

namespace {
// The web engine as the client sets it up.
BeforeApplicationHook schemes([] { PrepareWebEngine(); });

bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// What the page itself says about its pictures and style sheets.
const char* const kInspect = R"JS(
(function () {
  var out = { broken: [], outside: [], sheets: [], unread: [], fileRefs: 0 };
  var own = location.protocol + '//' + location.host + '/';
  for (var i = 0; i < document.images.length; i++) {
    var img = document.images[i];
    var loaded = img.complete && img.naturalWidth > 0;
    if (img.src.indexOf(own) === 0) { if (!loaded) out.broken.push(img.src); }
    else if (loaded) out.outside.push(img.src);
  }
  var links = document.querySelectorAll('link[rel=stylesheet]');
  for (var j = 0; j < links.length; j++) {
    var sheet = links[j].sheet;
    var rules = 0;
    try { rules = sheet ? sheet.cssRules.length : 0; } catch (e) { rules = 0; }
    if (rules > 0) out.sheets.push(links[j].getAttribute('href')); else out.unread.push(links[j].getAttribute('href'));
  }
  out.fileRefs = document.querySelectorAll('[src^="file:"],[href^="file:"],[background^="file:"]').length;
  out.scrollsSideways = document.documentElement.scrollWidth > window.innerWidth;
  return JSON.stringify(out);
})())JS";

class RenderedPages : public PagesDb {
 protected:
  void SetUp() override {
    PagesDb::SetUp();
    InstallUrlSchemeHandlers();
    view = std::make_unique<WebView>();
    view->resize(1100, 700);
    view->show();
  }
  void TearDown() override {
    view.reset();
    PagesDb::TearDown();
  }

  // Loads the page the way the main window does and waits until it has loaded.
  bool Show(const std::string& address) {
    int loads = 0;
    auto c = QObject::connect(view.get(), &QWebEngineView::loadFinished, [&](bool) { ++loads; });
    view->Navigate(QString::fromStdString(GbkToUtf8(address)));
    const bool done = WaitFor([&] { return loads > 0; });
    QObject::disconnect(c);
    return done;
  }
  QVariant Ask(const QString& script) {
    QVariant answer;
    bool answered = false;
    view->page()->runJavaScript(script, [&](const QVariant& v) {
      answer = v;
      answered = true;
    });
    WaitFor([&] { return answered; });
    return answer;
  }
  QJsonObject Inspect() { return QJsonDocument::fromJson(Ask(kInspect).toString().toUtf8()).object(); }

  std::unique_ptr<WebView> view;
};

TEST_F(RenderedPages, EveryPageKindLoadsItsPicturesAndStyleSheets) {
  const int cls = AddCategory("财经");
  AddKeyword("股市", cls);
  AddNumbered("股市", "新闻", "n", 3);
  AddNumbered("股市", "博客", "b", 3);
  ItemSpec post;
  post.keyword = "股市";
  post.type = "微博";
  post.nrzy = "今天的股市";
  AddItem(post);
  db->Execute("insert into OrderTop(TopName,iord) values(" + Q("栏目一"_gbk) + ",1)");
  const auto top = db->LastInsertId();
  db->Execute("insert into OrderPage(webname,website,topid,isvalid,cjfs) values(" + Q("某页"_gbk) +
              ",'http://example.com/'," + std::to_string(top) + ",true,'" + "快速采集"_gbk + "')");
  db->Execute("insert into blogstab(keyid,title,dtime,url,source,zt) values(" + std::to_string(db->LastInsertId()) +
              "," + Q("订阅一条"_gbk) + "," + JetDate(FixedNow().AddHours(-1)) + ",'http://example.com/s','" +
              "某页"_gbk + "',0)");

  struct Case {
    const char* kind;
    std::function<PageResult()> build;
    // True only when the page's own style sheets are applied.
    const char* styled;
  };
  const char* portal = "getComputedStyle(document.querySelector('.ProductsTit')).borderBottomStyle === 'solid'";
  const std::vector<Case> cases = {
      {"overview", [&] { return BuildOverviewPage(*db, state, settings); }, portal},
      {"category", [&] { return BuildCategoryPage(*db, state, settings, "财经"_gbk); }, portal},
      {"keyword", [&] { return BuildKeywordPage(*db, state, settings, "股市"_gbk); }, portal},
      {"microblog", [&] { return BuildWeiboKeywordPage(*db, state, settings, "股市"_gbk); },
       "getComputedStyle(document.querySelector('.list li')).whiteSpace === 'normal'"},
      {"forum style",
       [&] {
         settings.forumStyle = true;
         PageResult r = BuildOverviewPage(*db, state, settings);
         settings.forumStyle = false;
         return r;
       },
       "getComputedStyle(document.querySelector('.contens')).display === 'flex'"},
      {"subscriptions",
       [&] {
         state.kind = PageKind::kAllSubscriptions;
         return BuildSubscriptionPage(*db, state, settings);
       },
       "getComputedStyle(document.querySelector('.allPosts2')).borderTopStyle === 'solid' && "
       "getComputedStyle(document.body).backgroundColor === 'rgb(244, 245, 247)'"},
  };
  SnapshotKeeper snapshots;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    state.page = 1;
    const PageResult page = c.build();
    ASSERT_TRUE(page.written) << page.error;
    // The live page, then its snapshot as the history shows it.
    const Snapshot shot = snapshots.TakeSnapshot(page.html, state);
    for (const std::string& address : {page.address, shot.path + "?" + FormatDateTime(FixedNow())}) {
      SCOPED_TRACE(address);
      ASSERT_TRUE(Show(address));
      const QJsonObject seen = Inspect();
      EXPECT_EQ(view->url().scheme(), kPageScheme);
      EXPECT_TRUE(seen["broken"].toArray().isEmpty()) << QJsonDocument(seen).toJson().toStdString();
      EXPECT_TRUE(seen["unread"].toArray().isEmpty()) << QJsonDocument(seen).toJson().toStdString();
      EXPECT_GE(seen["sheets"].toArray().size(), 2);
      EXPECT_TRUE(Ask(c.styled).toBool());
      EXPECT_FALSE(seen["scrollsSideways"].toBool());
    }
  }
}

TEST_F(RenderedPages, NothingOutsideThePageFolderLoadsOrIsLinked) {
  // A picture beside the folder, and a link inside the folder pointing at it.
  const std::string outside = folder.Path() + "outside.png";
  std::filesystem::copy_file(folder.Path() + "image/folderopen.png", outside);
  std::filesystem::create_symlink(outside, folder.Path() + "image/link.png");

  // A scraped item that tries to reach the disk, on a keyword page.
  const int cls = AddCategory("财经");
  AddKeyword("股市", cls);
  ItemSpec hostile;
  hostile.keyword = "股市";
  hostile.title = "<img src=\"file:///etc/passwd\"><img src=\"file://" + outside + "\">标题";
  hostile.source = "<a href=\"file:///etc/passwd\">来源</a>";
  hostile.url = "file:///etc/passwd";
  AddItem(hostile);
  const PageResult page = BuildKeywordPage(*db, state, settings, "股市"_gbk);
  ASSERT_TRUE(page.written);
  ASSERT_TRUE(Show(page.address));
  QJsonObject seen = Inspect();
  EXPECT_EQ(seen["fileRefs"].toInt(), 0);
  EXPECT_TRUE(seen["outside"].toArray().isEmpty());

  // A page that names the outside picture every way it can: none of them loads,
  // the picture inside the folder does.
  {
    std::ofstream out(folder.Path() + "image/hostile.htm", std::ios::binary);
    out << "<html><body>"
        << "<img id=inside src=\"folderclose.png\">"
        << "<img src=\"file://" << outside << "\">"
        << "<img src=\"../outside.png\"><img src=\"%2e%2e/outside.png\"><img src=\"..%2foutside.png\">"
        << "<img src=\"link.png\"><img src=\"/../../outside.png\">"
        << "<a id=f href=\"file://" << outside << "\">f</a></body></html>";
  }
  ASSERT_TRUE(Show(PageFolder() + "hostile.htm"));
  seen = Inspect();
  EXPECT_EQ(seen["broken"].toArray().size(), 5) << QJsonDocument(seen).toJson().toStdString();
  EXPECT_TRUE(seen["outside"].toArray().isEmpty()) << QJsonDocument(seen).toJson().toStdString();
  EXPECT_TRUE(Ask("document.getElementById('inside').naturalWidth > 0").toBool());
  // Following the file link leaves the page where it is.
  const QUrl before = view->url();
  Ask("document.getElementById('f').click(); true");
  WaitFor([] { return false; }, 1000);
  EXPECT_EQ(view->url(), before);
}

TEST_F(RenderedPages, AFailedLoadShowsTheAddressAndARetryLink) {
  std::string address;
  {
    FakeServer server;  // a port nobody listens on once the server is gone
    address = server.Url("/gone.htm");
  }
  int starts = 0;
  QObject::connect(view.get(), &QWebEngineView::loadStarted, [&] { ++starts; });
  view->Navigate(QString::fromStdString(address));
  ASSERT_TRUE(WaitFor([&] { return Ask("document.body ? document.body.innerText : ''").toString().contains(
                                        QString::fromUtf8("无法打开")); }));
  const QString text = Ask("document.body.innerText").toString();
  EXPECT_TRUE(text.contains(QString::fromStdString(address))) << text.toStdString();
  EXPECT_EQ(Ask("document.querySelector('a').getAttribute('href')").toString().toStdString(), address);
  EXPECT_EQ(view->CurrentAddress().toStdString(), address);
  // The retry link asks for the address again.
  const int before = starts;
  Ask("document.querySelector('a').click(); true");
  EXPECT_TRUE(WaitFor([&] { return starts > before; }));
}
}  // namespace
