// The fake service server itself: routes by path and query, and the record of requests.
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/net/fetch.h"
#include "tests/support/fake_server.h"

namespace {

// A request whose query matches a route's query exactly gets that reply. Any other query on the
// path, or no query, gets the path-only reply. An unrouted path raises until SetDefault supplies a
// reply.
TEST(FakeServer, AnswersByPathAndExactQuery) {
  FakeServer server;
  server.Route("/s", FakeServer::Page("any query"));
  // This route is registered after the path-only route for "/s", yet it still answers its own
  // query.
  server.Route("/s", "wd=a&pn=1", FakeServer::Page("exact query"));
  EXPECT_EQ(XmlHttpGetText(server.Url("/s?wd=a&pn=1")), "exact query");
  EXPECT_EQ(XmlHttpGetText(server.Url("/s?wd=a&pn=2")), "any query");
  EXPECT_EQ(XmlHttpGetText(server.Url("/s")), "any query");
  EXPECT_THROW(XmlHttpGetText(server.Url("/unknown")), std::runtime_error);  // 404
  server.SetDefault(FakeServer::Page("fallback"));
  EXPECT_EQ(XmlHttpGetText(server.Url("/unknown")), "fallback");
}

TEST(FakeServer, RecordsTheExactRequest) {
  FakeServer server;
  server.Route("/news", FakeServer::Page("ok"));
  XmlHttpGetText(server.Url("/news?word=%e6%96%b0+x&pn=2"));
  auto requests = server.RequestsFor("/news");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].query, "word=%e6%96%b0+x&pn=2");
  EXPECT_EQ(requests[0].target, "/news?word=%e6%96%b0+x&pn=2");
  // Param undoes the percent groups and reads '+' as a space, giving the three UTF-8 bytes of the
  // character followed by " x". A parameter that is absent reads as empty.
  EXPECT_EQ(requests[0].Param("word"), "\xE6\x96\xB0 x");
  EXPECT_EQ(requests[0].Param("pn"), "2");
  EXPECT_EQ(requests[0].Param("none"), "");
  server.ClearRequests();
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(FakeServer, ServesTheFilesOfAFixtureFolder) {
  FakeServer server;
  server.RouteFolder("/site/", "fake", "GBK");
  std::string page = XmlHttpGetText(server.Url("/site/page_gbk.html"));
  EXPECT_NE(page.find("<title>"), std::string::npos);
  EXPECT_THROW(XmlHttpGetText(server.Url("/site/missing.html")), std::runtime_error);
  // A path that climbs out with ".." fails like a missing file, even though it names a file the
  // folder holds.
  EXPECT_THROW(XmlHttpGetText(server.Url("/site/../fake/page_gbk.html")), std::runtime_error);
}

TEST(FakeServer, SequencesRepeatTheirLastReply) {
  FakeServer server;
  server.RouteSequence("/p", {FakeServer::Page("one"), FakeServer::Page("two")});
  // Each request takes the next reply in order, and once the list is used up the last reply keeps
  // answering.
  EXPECT_EQ(XmlHttpGetText(server.Url("/p")), "one");
  EXPECT_EQ(XmlHttpGetText(server.Url("/p")), "two");
  EXPECT_EQ(XmlHttpGetText(server.Url("/p")), "two");
}

TEST(FakeServer, StopsPromptlyWhileAnAnswerIsDelayed) {
  // The destructor wakes the delayed answer instead of waiting it out; the
  // client gives up after its own read time-out.
  FakeServer server;
  // Sixty seconds is far beyond the client's one-second read time-out, so a server that waited the
  // answer out on destruction would hold the test for a minute.
  server.Route("/slow", FakeServer::Delayed(FakeServer::Page("late"), 60000));
  EXPECT_THROW(SocketHttpGet(server.Url("/slow"), 1000, false, false), std::runtime_error);
}

}  // namespace
