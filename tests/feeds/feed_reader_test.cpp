// Feed reading on small documents that each show one rule.
#include <gtest/gtest.h>

#include <string>

#include "collector/feeds/feed_dates.h"
#include "collector/feeds/feed_reader.h"
#include "common/core/gbk.h"
#include "tests/feeds/local_time_zone.h"

namespace {

// Builds an RSS 2.0 document with the dc and content namespaces declared and a channel titled "t"
// around the given items; channelAttributes goes straight after "<channel", so it must start with
// a space.
std::string Rss(const std::string& items, const std::string& channelAttributes = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:content=\"http://purl.org/rss/1.0/modules/content/\">"
         "<channel" + channelAttributes + "><title>t</title>" + items + "</channel></rss>";
}

// Builds an Atom feed titled "t" around the entries; feedAttributes goes straight after the
// namespace, so it must start with a space, as the xml:base test's " xml:base=..." does.
std::string Atom(const std::string& entries, const std::string& feedAttributes = "") {
  return "<feed xmlns=\"http://www.w3.org/2005/Atom\"" + feedAttributes + "><title>t</title>" + entries + "</feed>";
}

FeedEntry Only(const std::string& body, const std::string& url = "http://site.example/feeds/news.xml",
               const std::string& contentType = "") {
  auto entries = ReadFeed(body, contentType, url);
  EXPECT_TRUE(entries.has_value());
  // A missing result counts as size 0 here, so the check fails instead of dereferencing an empty
  // optional.
  EXPECT_EQ(entries ? entries->size() : 0u, 1u);
  // On a missing or empty result an empty FeedEntry comes back, so the calling test goes on to its
  // own checks.
  return entries && !entries->empty() ? entries->front() : FeedEntry{};
}

// One input for IsFeed; what names the case in failure messages and feed is the expected answer.
struct DetectCase {
  const char* what;
  const char* body;
  bool feed;
};

// From these cases, a leading byte sequence, blank lines, declarations, comments, doctypes (also
// with an internal subset) and stylesheet instructions are passed over, and the root element's
// name decides. Text that only mentions rss does not count, and an opml root does not count. A
// JSON object counts only when its version is a JSON Feed URL, and a version of "2" is refused.
// Empty input and an unclosed comment give false.
TEST(FeedDetection, RootElementOrJsonFeedObjectDecides) {
  const DetectCase cases[] = {
      {"RSS after a declaration, a comment and a doctype",
       "\xEF\xBB\xBF\r\n<?xml version=\"1.0\"?><!-- x --><!DOCTYPE rss PUBLIC \"-//Netscape Communications//DTD RSS "
       "0.91//EN\" \"http://my.netscape.com/publish/formats/rss-0.91.dtd\"><rss version=\"0.91\"></rss>",
       true},
      {"RDF", "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"></rdf:RDF>", true},
      {"Atom with a stylesheet instruction", "<?xml-stylesheet href=\"a.xsl\"?><feed xmlns=\"x\"/>", true},
      {"doctype with an internal subset", "<!DOCTYPE feed [<!ENTITY a \"b\">]><feed/>", true},
      {"JSON Feed 1.1", "  {\"version\": \"https://jsonfeed.org/version/1.1\", \"items\": []}", true},
      {"an HTML page", "<!DOCTYPE html><html><head><link rel=alternate href=rss.xml></head></html>", false},
      {"an HTML page that mentions rss", "<html><body>&lt;rss&gt;</body></html>", false},
      {"an outline file", "<?xml version=\"1.0\"?><opml version=\"1.0\"><body/></opml>", false},
      {"another JSON object", "{\"items\": [], \"version\": \"2\"}", false},
      {"nothing", "", false},
      {"an unclosed comment", "<!-- <rss>", false},
  };
  for (const DetectCase& c : cases) EXPECT_EQ(IsFeed(c.body), c.feed) << c.what;
}

// Tests on this fixture run with the local zone set to UTC+8, so every expected local time below
// is the UTC time plus eight hours.
class FeedTimes : public ChinaTimeTest {};

// FeedTitle takes the channel's or feed's own title even when an item's title comes first. It
// decodes entities and trims the surrounding spaces. For RDF the title sits in the channel, which
// is a sibling of the items. An HTML page's title and a feed without a title both give "".
TEST(FeedDetection, TheFeedsOwnTitleNotAnItemsOne) {
  const struct {
    const char* what;
    std::string body;
    std::string title;
  } cases[] = {
      {"rss", "<rss version=\"2.0\"><channel><item><title>item</title></item><title> 要闻 &amp; 评论 </title></channel></rss>",
       "要闻 & 评论"_gbk},
      {"rdf",
       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns=\"http://purl.org/rss/1.0/\">"
       "<channel><title>RDF</title></channel><item><title>i</title></item></rdf:RDF>",
       "RDF"},
      {"atom", "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>e</title></entry><title>Atom</title></feed>", "Atom"},
      {"json", R"({"version":"https://jsonfeed.org/version/1.1","title":"JSON","items":[]})", "JSON"},
      {"no title", "<rss><channel><item><title>i</title></item></channel></rss>", ""},
      {"page", "<html><head><title>page</title></head></html>", ""},
  };
  // The header says utf-8, yet the expected rss title is written as a _gbk literal, so FeedTitle
  // hands back text in that same form.
  for (const auto& c : cases) EXPECT_EQ(FeedTitle(c.body, "text/xml; charset=utf-8"), c.title) << c.what;
}

// Worked cases: 09:45 GMT plus 8 hours is 17:45. For 04:45 EST (UTC-5), 04:45 plus 5 is 09:45 UTC,
// which becomes 17:45. For 20:00 at -0500 on 31 Dec, UTC is 01:00 on 1 Jan, which becomes 09:00.
// For 15:05:16.123 at -02:30, UTC is 17:35:16, which becomes 01:35:16 the next day, and the
// fraction is dropped. The year "21" is read as 2021. A bare date means midnight. Impossible
// dates, words and empty text give none.
TEST_F(FeedTimes, ZonesBecomeLocalTimeAndUnreadableTimesAreNone) {
  const struct {
    const char* text;
    const char* local;  // "" for none
  } cases[] = {
      {"Thu, 19 Aug 2021 17:45:00 +0800", "2021-08-19 17:45:00"},
      {"Thu, 19 Aug 2021 09:45:00 GMT", "2021-08-19 17:45:00"},
      {"19 Aug 2021 04:45 EST", "2021-08-19 17:45:00"},
      {"Thu, 19 Aug 21 09:45:00 Z", "2021-08-19 17:45:00"},
      {"Sat, 31 Dec 2005 20:00:00 -0500", "2006-01-01 09:00:00"},
      {"2005-12-21T22:51:36Z", "2005-12-22 06:51:36"},
      {"2020-01-31T15:05:16+00:00", "2020-01-31 23:05:16"},
      {"2020-01-31T15:05:16.123-02:30", "2020-02-01 01:35:16"},
      {"2021-03-04 05:06:07", "2021-03-04 05:06:07"},  // no zone: already local
      {"2021-03-04", "2021-03-04 00:00:00"},
      {"Fri, 30 Feb 2021 10:00:00 GMT", ""},
      {"yesterday", ""},
      {"", ""},
      {"2021-13-01T00:00:00Z", ""},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseFeedDate(c.text);
    // An unreadable time is an empty optional, formatted here as "" to match the rows marked ""
    // for none.
    EXPECT_EQ(parsed ? FormatDateTimeFull(*parsed) : "", c.local) << c.text;
  }
}

// Publication time follows the order of preference, not the order in the item. pubDate beats a
// dc:date that comes earlier, and an unreadable pubDate falls through to dc:date. Atom's published
// beats an earlier updated, and updated is used when it stands alone.
TEST_F(FeedTimes, PublicationTimeIsTakenInTheOrderPubDateDcDatePublishedUpdated) {
  const FeedEntry rss = Only(Rss("<item><title>a</title><link>http://a.example/1</link>"
                                 "<dc:date>2021-01-02T00:00:00+08:00</dc:date>"
                                 "<pubDate>Fri, 01 Jan 2021 00:00:00 +0800</pubDate></item>"));
  // The offset +0800 equals the local zone, so the wall time passes through unchanged.
  EXPECT_EQ(FormatDateTimeFull(*rss.published), "2021-01-01 00:00:00");
  const FeedEntry dc = Only(Rss("<item><title>a</title><link>http://a.example/1</link>"
                                "<pubDate>not a time</pubDate><dc:date>2021-01-02T00:00:00+08:00</dc:date></item>"));
  EXPECT_EQ(FormatDateTimeFull(*dc.published), "2021-01-02 00:00:00");
  const FeedEntry atom = Only(Atom("<entry><title>a</title><link href=\"http://a.example/1\"/>"
                                   "<updated>2021-01-05T00:00:00+08:00</updated>"
                                   "<published>2021-01-03T00:00:00+08:00</published></entry>"));
  EXPECT_EQ(FormatDateTimeFull(*atom.published), "2021-01-03 00:00:00");
  const FeedEntry updated = Only(Atom("<entry><title>a</title><link href=\"http://a.example/1\"/>"
                                      "<updated>2021-01-05T00:00:00+08:00</updated></entry>"));
  EXPECT_EQ(FormatDateTimeFull(*updated.published), "2021-01-05 00:00:00");
}

TEST(FeedLinks, AtomAlternateFirstAndXmlBaseChains) {
  const FeedEntry e = Only(Atom("<entry xml:base=\"2021/\"><title>a</title>"
                                "<link rel=\"self\" href=\"self.xml\"/><link rel=\"enclosure\" href=\"a.mp3\"/>"
                                "<link rel=\"alternate\" type=\"text/html\" href=\"post.html\"/></entry>",
                                " xml:base=\"http://blog.example/b/\""));
  EXPECT_EQ(e.link, "http://blog.example/b/2021/post.html");
  // With no alternate link, a link without rel is taken over self. "../x.html" against
  // ".../feeds/all/atom.xml" gives ".../feeds/x.html".
  const FeedEntry noRel = Only(Atom("<entry><title>a</title><link rel=\"self\" href=\"/s\"/><link href=\"../x.html\"/>"
                                    "</entry>"),
                               "http://site.example/feeds/all/atom.xml");
  EXPECT_EQ(noRel.link, "http://site.example/feeds/x.html");
  const FeedEntry onlySelf =
      Only(Atom("<entry><title>a</title><link rel=\"self\" href=\"/entry/7\"/></entry>"), "https://s.example/atom");
  EXPECT_EQ(onlySelf.link, "https://s.example/entry/7");
}

// A relative link resolves against the feed URL. A scheme-relative one takes the feed's http
// scheme and loses its surrounding spaces. A guid serves as the link unless isPermaLink is
// "false", and a mailto link gives an empty link.
TEST(FeedLinks, RssLinksGuidsRdfAboutAndSchemeRelativeAddresses) {
  const struct {
    const char* item;
    const char* link;
  } cases[] = {
      {"<link>/news/1.html</link>", "http://site.example/news/1.html"},
      {"<link> //cdn.example/2.html </link>", "http://cdn.example/2.html"},
      {"<guid>http://site.example/g/3</guid>", "http://site.example/g/3"},
      {"<guid isPermaLink=\"false\">http://site.example/g/3</guid>", ""},
      {"<link>mailto:a@b.example</link>", ""},
  };
  for (const auto& c : cases) {
    const FeedEntry e = Only(Rss(std::string("<item><title>t</title>") + c.item + "</item>"));
    EXPECT_EQ(e.link, c.link) << c.item;
  }
  const std::string rdf =
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns=\"http://purl.org/rss/1.0/\">"
      "<channel rdf:about=\"http://s.example/\"><title>c</title></channel>"
      "<item rdf:about=\"http://s.example/about/1\"><title>t</title></item></rdf:RDF>";
  // An RDF item with no link element takes its rdf:about address, not the channel's.
  EXPECT_EQ(Only(rdf).link, "http://s.example/about/1");
}

// The title is decoded as XML and then again as HTML. So "&amp;amp;" ends as "&", escaped tags are
// stripped to "bold", and the no-break space becomes a plain space. Numeric references give the
// two characters. In the CDATA description, script content is dropped and paragraphs are joined by
// one space.
TEST(FeedText, MarkupEntitiesAndCdataBecomePlainText) {
  const FeedEntry rss = Only(Rss(
      "<item><title>A &amp;amp; B &lt;b&gt;bold&lt;/b&gt;&nbsp;&mdash; &#20013;&#x6587;</title><link>http://a.example/</link>"
      "<description><![CDATA[<p>first&nbsp;para</p><script>var x = '<b>';</script><p>second &amp; last</p>]]>"
      "</description></item>"));
  EXPECT_EQ(GbkToUtf8(rss.title), "A & B bold — 中文");
  EXPECT_EQ(GbkToUtf8(rss.summary), "first para second & last");
  // An Atom text construct keeps the decoded angle brackets. An xhtml summary is reduced to its
  // text, with block contents separated by spaces.
  const FeedEntry atom = Only(Atom(
      "<entry><title type=\"text\">x &lt;y&gt; z</title><link href=\"http://a.example/\"/>"
      "<summary type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"><p>one</p><p>two <b>three</b></p></div>"
      "</summary></entry>"));
  EXPECT_EQ(GbkToUtf8(atom.title), "x <y> z");  // a text construct is text, not markup
  EXPECT_EQ(GbkToUtf8(atom.summary), "one two three");
  // content:encoded serves as the summary when there is no description; its escaped markup is
  // decoded and then stripped.
  const FeedEntry content = Only(Rss("<item><title>t</title><link>http://a.example/</link>"
                                     "<content:encoded>&lt;p&gt;full text&lt;/p&gt;</content:encoded></item>"));
  EXPECT_EQ(GbkToUtf8(content.summary), "full text");
}

TEST(FeedCharsets, DeclarationHeaderAndBytesDecide) {
  // Every title below is compared with this _gbk form, whatever charset the bytes arrived in.
  const std::string gbkTitle = "新闻标题"_gbk;
  const std::string noDeclaration = "<rss><channel><item><title>" + gbkTitle +
                                    "</title><link>http://a.example/</link></item></channel></rss>";
  // With no declaration, the charset in the Content-Type header decides.
  EXPECT_EQ(Only(noDeclaration, "http://a.example/rss", "text/xml; charset=GB2312").title, gbkTitle);
  const std::string declared = "<?xml version='1.0' encoding='gb2312'?>" + noDeclaration;
  // A declaration in the document overrides the header's utf-8.
  EXPECT_EQ(Only(declared, "http://a.example/rss", "text/xml; charset=utf-8").title, gbkTitle);
  // declared GB2312, but the bytes are plainly UTF-8
  const std::string mislabelled = "<?xml version='1.0' encoding='gb2312'?><rss><channel><item><title>"
                                  "新闻标题</title><link>http://a.example/</link></item></channel></rss>";
  EXPECT_EQ(Only(mislabelled).title, gbkTitle);
  // a stray byte in a UTF-8 feed costs that byte only
  const std::string stray = "<rss><channel><item><title>新闻\xFF标题</title><link>http://a.example/</link>"
                            "</item><item><title>第二条</title><link>http://a.example/2</link></item></channel></rss>";
  // No content type is given, so only the bytes decide. The one invalid byte turns into "?", and
  // the second item is still read.
  auto entries = ReadFeed(stray, "", "http://a.example/rss");
  ASSERT_TRUE(entries && entries->size() == 2);
  EXPECT_EQ(GbkToUtf8((*entries)[0].title), "新闻?标题");
  EXPECT_EQ(GbkToUtf8((*entries)[1].title), "第二条");
}

// The unescaped "&" stays literal in both the title and the link query. The unclosed last item may
// or may not be read, so only the first entry is required.
TEST(FeedRecovery, BrokenFeedsAreReadAsFarAsTheyGo) {
  // an unescaped ampersand and an unclosed last item
  const std::string broken = "<rss><channel><item><title>Tom & Jerry</title><link>http://a.example/1?a=1&b=2</link>"
                             "</item><item><title>cut off</title><link>http://a.example/2</link>";
  auto entries = ReadFeed(broken, "", "http://a.example/rss");
  ASSERT_TRUE(entries.has_value());
  ASSERT_GE(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].link, "http://a.example/1?a=1&b=2");
  // an entity declared by the document is not expanded: no way to make the text explode
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><rss><channel><item><title>x&c;y</title>"
      "<link>http://a.example/</link></item></channel></rss>";
  // Expanded, &c; would be 9 × 8 × 10 = 720 bytes. The title must stay under 10 bytes, which
  // "x&c;y" left as it is (5 bytes) satisfies.
  auto bounded = ReadFeed(laughs, "", "http://a.example/rss");
  ASSERT_TRUE(bounded && bounded->size() == 1);
  EXPECT_LT((*bounded)[0].title.size(), 10u);
  // A page that is not a feed gives no result. Truncated JSON also gives none, unlike truncated
  // XML, which is read as far as it goes.
  EXPECT_FALSE(ReadFeed("<html><body>no feed</body></html>", "text/html", "http://a.example/").has_value());
  EXPECT_FALSE(ReadFeed("{\"version\":\"https://jsonfeed.org/version/1\",\"items\":", "", "http://a.example/"));
}

// The array has four elements but yields three entries: the string is skipped, while {"id":"3"}
// still becomes an entry with an empty title and no time. Entry 0 resolves its url against the
// feed URL, strips markup from title and content_html, and turns 07:08:09Z into 15:08:09. Entry 1
// has no url, so it uses external_url. Its summary is empty, so it uses content_text with the
// double space collapsed. It has no date_published, so it uses date_modified.
TEST_F(FeedTimes, JsonFeed11ItemsWithRelativeAndExternalAddresses) {
  const std::string feed = R"({"version":"https://jsonfeed.org/version/1.1","title":"j","items":[
    {"id":"1","url":"/p/1","title":"<b>One</b> &amp; only","content_html":"<p>Hello <i>there</i></p>",
     "date_published":"2021-05-06T07:08:09Z"},
    {"id":"2","external_url":"https://other.example/x","content_text":"plain  text","summary":"",
     "date_modified":"2021-05-07T00:00:00+08:00"},
    "not an item", {"id":"3"}]})";
  auto entries = ReadFeed(feed, "application/feed+json", "https://j.example/feed.json");
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ(GbkToUtf8((*entries)[0].title), "One & only");
  EXPECT_EQ((*entries)[0].link, "https://j.example/p/1");
  EXPECT_EQ(GbkToUtf8((*entries)[0].summary), "Hello there");
  EXPECT_EQ(FormatDateTimeFull(*(*entries)[0].published), "2021-05-06 15:08:09");
  EXPECT_EQ((*entries)[1].link, "https://other.example/x");
  // The summary is plain ASCII, so it is compared without conversion.
  EXPECT_EQ((*entries)[1].summary, "plain text");
  EXPECT_EQ(FormatDateTimeFull(*(*entries)[1].published), "2021-05-07 00:00:00");
  EXPECT_TRUE((*entries)[2].title.empty());
  EXPECT_FALSE((*entries)[2].published.has_value());
}

}  // namespace
