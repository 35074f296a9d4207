// Page fetching against the in-process fake server: encodings, the three attempts
// of FetchPage, redirects, time-outs, the proxy and the service hosts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/core/gbk.h"
#include "common/net/fetch.h"
#include "common/text/dates.h"
#include "common/text/markup.h"
#include "common/util/ini.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_program_folder.h"

namespace {

// These are substrings of the User-Agent header, and they tell which of the two fetch paths sent a
// request: the request fetch or the socket fetch.
constexpr const char* kXmlHttpAgent = "(news collector; request)";
constexpr const char* kSocketAgent = "(news collector; socket)";

// The file is read in binary mode, so its CR bytes and its exact line endings reach the comparison
// unchanged.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Fixture(const std::string& name) { return ReadFile(std::string(NEWSDESK_FIXTURES) + "/" + name); }

// The lines of a text written back with CR LF, as the byte fetches return them
// (for texts whose lines end in LF alone).
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  return out;
}

// Dropping every CR lets texts that differ only in CR LF versus LF line endings compare equal.
std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// A request with no User-Agent header counts as sent by no agent. Otherwise the agent only has to
// appear somewhere inside the header.
bool SentBy(const FakeServer::Request& request, const std::string& agent) {
  auto it = request.headers.find("User-Agent");
  return it != request.headers.end() && it->second.find(agent) != std::string::npos;
}

class NetFetch : public ::testing::Test {
 protected:
  // The proxy settings are read by FetchPage and XmlHttpGetText without being passed in, so each
  // test restores the defaults to keep a switched-on proxy out of later tests.
  void TearDown() override { SetProxySettings(ProxySettings{}); }
  FakeServer server;
};

// A space becomes '+'. Bytes at or above 0x80 become lower-case percent groups, one per byte, so
// the GBK bytes D0 C2 of " 新" give "+%d0%c2". Letters, digits and "@_!$'()*-." pass through, and
// "~&=/%" are encoded.
TEST(NetUrlEncode, EncodesBytesAsTheLinesNeed) {
  struct Case {
    std::string bytes, expected;
  };
  const std::vector<Case> cases = {
      {GbkToUtf8(" 新"_gbk), "+%e6%96%b0"},  // UTF-8: three lower-case groups
      {" 新"_gbk, "+%d0%c2"},                // code page 936: two
      {"@_", "@_"},
      {"~&=/%", "%7e%26%3d%2f%25"},
      {"!$'()*-.", "!$'()*-."},
      {"Az09", "Az09"},
      {std::string("\t\x01", 2), "%09%01"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.bytes), c.expected) << c.bytes;
}

// Only well-formed UTF-8 is converted. GBK text, plain ASCII, an empty string and a cut-off
// sequence come back unchanged, while a character GBK lacks gets its four GB18030 bytes.
TEST(NetUtf8OrRaw, DecodesUtf8AndKeepsEverythingElse) {
  const std::string gbk = "新闻标题"_gbk;
  EXPECT_EQ(Utf8OrRaw(GbkToUtf8(gbk)), gbk);
  EXPECT_EQ(Utf8OrRaw(gbk), gbk);  // not UTF-8: unchanged
  EXPECT_EQ(Utf8OrRaw("plain ascii"), "plain ascii");
  EXPECT_EQ(Utf8OrRaw(""), "");
  EXPECT_EQ(Utf8OrRaw("\xF0\x9F\x98\x80" "x"), "\x94\x39\xFC\x36" "x");  // a character GBK lacks: four bytes
  EXPECT_EQ(Utf8OrRaw("\xE6\x96"), "\xE6\x96");         // an incomplete sequence
}

// The bytes of a GBK page pass through unchanged except that its LF line endings become CR LF, and
// a single request by the request fetch is enough.
TEST_F(NetFetch, GbkPageComesBackUnchanged) {
  server.Route("/gbk", FakeServer::Fixture("fake/page_gbk.html", "GBK"));
  EXPECT_EQ(FetchPage(server.Url("/gbk")), WithCrLf(Fixture("fake/page_gbk.html")));
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_TRUE(SentBy(server.Requests()[0], kXmlHttpAgent));
}

TEST_F(NetFetch, Utf8PageComesBackAsGbk) {
  server.Route("/utf8", FakeServer::Fixture("fake/page_utf8.html"));
  std::string page = FetchPage(server.Url("/utf8"));
  EXPECT_EQ(page, Utf8ToGbk(WithCrLf(Fixture("fake/page_utf8.html"))));
  EXPECT_NE(page.find("国务院召开常务会议"_gbk), std::string::npos);
}

// An empty body counts as a failed first attempt, and the second attempt goes through the socket
// fetch. Its result still ends in CR LF, even though SocketHttpGet alone returns no line ending.
TEST_F(NetFetch, EmptyFirstAnswerFallsThroughToTheSocketFetch) {
  server.RouteSequence("/p", {FakeServer::Empty(), FakeServer::Page("<p>second</p>")});
  EXPECT_EQ(FetchPage(server.Url("/p")), "<p>second</p>\r\n");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(SentBy(requests[0], kXmlHttpAgent));
  EXPECT_TRUE(SentBy(requests[1], kSocketAgent));
}

// With every attempt failing, FetchPage alternates request, socket, request, then gives the empty
// string instead of raising.
TEST_F(NetFetch, ErrorStatusMakesThreeAttemptsAndGivesEmptyText) {
  server.Route("/gone", FakeServer::Status(404, "not here"));
  std::string page = "x";
  EXPECT_NO_THROW(page = FetchPage(server.Url("/gone")));
  EXPECT_EQ(page, "");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(SentBy(requests[0], kXmlHttpAgent));
  EXPECT_TRUE(SentBy(requests[1], kSocketAgent));
  EXPECT_TRUE(SentBy(requests[2], kXmlHttpAgent));
}

// The inner scope destroys the server, so its port refuses connections. FetchPage swallows the
// failure, while the two lower-level fetches raise.
TEST_F(NetFetch, DeadPortGivesEmptyTextWithoutException) {
  std::string url;
  {
    FakeServer gone;
    url = gone.Url("/page");
  }
  std::string page = "x";
  EXPECT_NO_THROW(page = FetchPage(url));
  EXPECT_EQ(page, "");
  EXPECT_THROW(XmlHttpGetText(url), std::runtime_error);
  EXPECT_THROW(SocketHttpGet(url, 2000, false, false), std::runtime_error);
}

TEST_F(NetFetch, RedirectsAreFollowed) {
  server.Route("/old", FakeServer::Redirect("/new"));
  server.Route("/new", FakeServer::Page("moved here"));
  EXPECT_EQ(FetchPage(server.Url("/old")), "moved here\r\n");
  EXPECT_EQ(server.RequestsFor("/new").size(), 1u);
}

// Once switched on, the proxy is used by FetchPage and XmlHttpGetText. SocketHttpGet uses it only
// when its third argument also asks for it. The tally: three requests go to the proxy, then one
// direct socket request and one direct FetchPage leave the server with two.
TEST_F(NetFetch, ProxyIsUsedOnlyWhenSwitchedOn) {
  FakeServer proxy;
  proxy.RouteAll(FakeServer::Page("via proxy"));
  server.Route("/p", FakeServer::Page("direct"));
  const std::string url = server.Url("/p?q=1");

  SetProxySettings({true, "127.0.0.1", proxy.Port()});
  EXPECT_EQ(FetchPage(url), "via proxy\r\n");
  EXPECT_EQ(XmlHttpGetText(url), "via proxy");
  EXPECT_EQ(SocketHttpGet(url, 5000, true, false), "via proxy");
  ASSERT_EQ(proxy.RequestCount(), 3u);
  EXPECT_EQ(proxy.Requests()[0].target, url);  // the absolute address, as proxies are asked
  EXPECT_EQ(server.RequestCount(), 0u);

  EXPECT_EQ(SocketHttpGet(url, 5000, false, false), "direct");  // the caller did not ask for it
  SetProxySettings({false, "127.0.0.1", proxy.Port()});
  EXPECT_EQ(FetchPage(url), "direct\r\n");
  EXPECT_EQ(proxy.RequestCount(), 3u);
  EXPECT_EQ(server.RequestCount(), 2u);
}

// An empty charset means the reply declares none in its header, leaving a meta tag or the bytes
// themselves to decide.
struct DecodeCase {
  const char* name;
  std::string body, charset, expected;
};

// A charset in the header wins over a meta tag. Without either, valid UTF-8 is read as UTF-8 and
// anything else as GBK. A gb2312 meta on a body that is valid UTF-8 is read as UTF-8. Every result
// comes back as GBK, or GB18030 bytes for characters GBK lacks.
TEST_F(NetFetch, XmlHttpGetTextDecodesByTheDeclaredCharset) {
  const std::string gbkPage = Fixture("fake/page_gbk.html");
  const std::string utf8Page = Fixture("fake/page_utf8.html");
  const std::string utf8Text = GbkToUtf8("<p>新闻</p>"_gbk);
  const std::vector<DecodeCase> cases = {
      {"header utf-8", utf8Text, "UTF-8", "<p>新闻</p>"_gbk},
      {"header gbk", "<p>新闻</p>"_gbk, "GBK", "<p>新闻</p>"_gbk},
      {"header gb2312", "<p>新闻</p>"_gbk, "gb2312", "<p>新闻</p>"_gbk},
      {"meta utf-8", utf8Page, "", Utf8ToGbk(utf8Page)},
      {"meta gbk", gbkPage, "", gbkPage},
      {"header wins over meta", "<meta charset=utf-8>新闻"_gbk, "GBK", "<meta charset=utf-8>新闻"_gbk},
      {"undeclared utf-8", utf8Text, "", "<p>新闻</p>"_gbk},
      {"undeclared gbk", "<p>新闻</p>"_gbk, "", "<p>新闻</p>"_gbk},
      {"latin-1", "caf\xE9", "ISO-8859-1", Utf8ToGbk("caf\xC3\xA9")},
      {"utf-8 byte-order mark", "\xEF\xBB\xBF" + utf8Text, "", "<p>新闻</p>"_gbk},
      {"gb2312 label on a utf-8 page", "<meta charset=\"gb2312\">" + utf8Text, "",
       "<meta charset=\"gb2312\"><p>新闻</p>"_gbk},
      // Pages labelled gbk or gb2312 are read as GB18030, as browsers read them: the
      // four-byte characters stay, and so do the characters other charsets hold.
      {"gb2312 label on four-byte characters", Utf8ToGbk("<p>Grüße 😀 𠀀</p>"), "gb2312", Utf8ToGbk("<p>Grüße 😀 𠀀</p>")},
      {"windows-1252 beyond GBK", "Gr\xFC\xDF" "e \x84x\x93", "windows-1252", Utf8ToGbk("Grüße „x“")},
      {"utf-8 beyond GBK", "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80", "UTF-8", Utf8ToGbk("Grüße 😀")},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Each case gets its own path, so the routes of different cases never answer one another.
    const std::string path = "/decode" + std::to_string(i);
    server.Route(path, FakeServer::Page(cases[i].body, cases[i].charset));
    EXPECT_TRUE(XmlHttpGetText(server.Url(path)) == cases[i].expected) << cases[i].name;
  }
}

// CR, LF and CR LF each end a line, and each line is written back with CR LF, including the last.
// For example, "a\rb\nc\r\nd" becomes four lines, and an empty body stays empty.
TEST_F(NetFetch, XmlHttpGetBytesRejoinsLinesWithCrLf) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
      {"x\n", "x\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"", ""},
      {"新闻"_gbk, "新闻\r\n"_gbk},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string path = "/lines" + std::to_string(i);
    server.Route(path, FakeServer::Page(cases[i].first));
    EXPECT_EQ(XmlHttpGetBytes(server.Url(path)), cases[i].second) << i;
  }
  server.Route("/broken", FakeServer::Status(500));
  // Unlike FetchPage, the byte fetch raises on an error status instead of giving empty text.
  EXPECT_THROW(XmlHttpGetBytes(server.Url("/broken")), std::runtime_error);
}

// The fourth argument of SocketHttpGet switches redirect following on. Left off, the target path
// is never requested.
TEST_F(NetFetch, SocketFetchFollowsRedirectsOnlyWhenAsked) {
  server.Route("/old", FakeServer::Redirect("/new"));
  server.Route("/new", FakeServer::Page("moved here"));
  // Not followed, a redirect is a failed request: the caller's fallback takes over.
  EXPECT_THROW(SocketHttpGet(server.Url("/old"), 5000, false, false), std::runtime_error);
  EXPECT_TRUE(server.RequestsFor("/new").empty());
  EXPECT_EQ(SocketHttpGet(server.Url("/old"), 5000, false, true), "moved here");
  EXPECT_EQ(server.RequestsFor("/new").size(), 1u);
}

// The three failure forms each raise from the socket fetch. The first is a reply delayed 5000 ms
// against a 1000 ms time-out, the second a dropped connection, the third a 503.
TEST_F(NetFetch, SocketFetchRaisesOnSilenceDropsAndErrors) {
  server.Route("/slow", FakeServer::Delayed(FakeServer::Page("late"), 5000));
  server.Route("/drop", FakeServer::Drop());
  server.Route("/error", FakeServer::Status(503, "busy"));
  EXPECT_THROW(SocketHttpGet(server.Url("/slow"), 1000, false, false), std::runtime_error);
  EXPECT_THROW(SocketHttpGet(server.Url("/drop"), 5000, false, false), std::runtime_error);
  EXPECT_THROW(SocketHttpGet(server.Url("/error"), 5000, false, false), std::runtime_error);
  EXPECT_THROW(XmlHttpGetText(server.Url("/drop")), std::runtime_error);
}

TEST(NetServiceHosts, EveryEngineHasADefaultAndNewsIniReplacesIt) {
  TempProgramFolder folder;
  const std::vector<std::string> designTags = {"36NS", "BDNS", "PGNS",  "SOBA", "SINABLOG",    "SOGOUBLOG",
                                               "TYBBS", "BDTB", "ZOSO", "BINNS", "BDWB", "PGWB",
                                               "ZOSOWB", "TICKER", "STOCKTICKER", "HQ"};
  EXPECT_EQ(ServiceEngineTags(), designTags);
  for (const auto& tag : designTags) {
    std::string host = ServiceHost(tag);
    EXPECT_EQ(host.rfind("https://", 0), 0u) << tag;
    EXPECT_NE(host.back(), '/') << tag;
  }
  EXPECT_EQ(ServiceHost("NOSUCH"), "");

  FakeServer server;
  PointAllServicesAt(server);
  for (const auto& tag : designTags) EXPECT_EQ(ServiceHost(tag), server.BaseUrl()) << tag;
  WriteIniSetting(folder.Path(), "hosts", "BDNS", " http://127.0.0.1:8081/ ");
  EXPECT_EQ(ServiceHost("BDNS"), "http://127.0.0.1:8081");
}

// Pages of real news sites (kept outside the project), when they are at hand.
class RealPages : public NetFetch {
 protected:
  static std::string Real(const std::string& name) {
    return std::string(NEWSDESK_SOURCE_DIR) + "/../shared/fixtures/real/" + name;
  }
  // GTEST_SKIP inside this helper returns only from the helper, which is why each caller checks
  // IsSkipped before going on.
  void RequireFiles(std::initializer_list<const char*> names) {
    for (const char* name : names)
      if (!std::ifstream(Real(name))) GTEST_SKIP() << "no " << Real(name);
  }
};

TEST_F(RealPages, Utf8AndGbkCopiesOfOnePageFetchAlike) {
  RequireFiles({"article-utf8-sina.html", "article-gbk-sina.html"});
  if (IsSkipped()) return;
  server.Route("/utf8", FakeServer::Fixture(Real("article-utf8-sina.html"), "utf-8"));
  server.Route("/gbk", FakeServer::Fixture(Real("article-gbk-sina.html")));
  std::string fromUtf8 = FetchPage(server.Url("/utf8"));
  std::string fromGbk = FetchPage(server.Url("/gbk"));
  // Once CRs are removed, the fetched GBK copy equals the file plus one final line end, so line
  // endings are the only change the fetch makes.
  EXPECT_TRUE(WithoutCr(fromGbk) == WithoutCr(ReadFile(Real("article-gbk-sina.html")) + "\n"));
  const std::string title = "债券市场是否存在泡沫？世界知名首席投资官们这么说_新浪财经_新浪网"_gbk;
  EXPECT_EQ(CutBetween(fromUtf8, "<title>", "</title>"), title);
  EXPECT_EQ(CutBetween(fromGbk, "<title>", "</title>"), title);
  EXPECT_EQ(CutBetween(XmlHttpGetText(server.Url("/utf8")), "<title>", "</title>"), title);
  // Both copies must yield the same date, so the UTF-8 copy has been converted before the date is
  // looked for.
  EXPECT_EQ(NormaliseDate(fromUtf8), NormaliseDate(fromGbk));
}

TEST_F(RealPages, PageWithAWrongGb2312LabelIsReadAsUtf8) {
  RequireFiles({"article-utf8-declared-gb2312.html"});
  if (IsSkipped()) return;
  const std::string raw = ReadFile(Real("article-utf8-declared-gb2312.html"));
  server.Route("/qq", FakeServer::Page(raw));
  // The page declares gb2312 but holds UTF-8, so the request fetch decodes it as UTF-8 and gives
  // the same text as converting the raw bytes.
  EXPECT_TRUE(XmlHttpGetText(server.Url("/qq")) == Utf8ToGbk(raw));
  std::string page = FetchPage(server.Url("/qq"));
  EXPECT_TRUE(WithoutCr(page) == WithoutCr(Utf8ToGbk(raw)) + "\n");
  EXPECT_EQ(NormaliseDate(page), "2019-09-23 07:48");  // in a script before the text
}

}  // namespace
