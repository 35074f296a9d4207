#pragma once
// An in-process HTTP server on 127.0.0.1 that stands in for the outside search
// services, news sites and proxies in tests. It listens on a free port on its own
// thread, answers registered routes with canned replies and records every request.
//
//   FakeServer server;
//   server.Route("/s", FakeServer::Page("<html>...</html>", "GBK"));
//   server.Route("/s", "word=abc", FakeServer::Fixture("fake/result_gbk.html", "GBK"));
//   PointAllServicesAt(server);              // news.ini [hosts] of the program folder
//   ... run the code under test ...
//   EXPECT_EQ(server.Requests()[0].query, "word=abc");
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

class FakeServer {
 public:
  // What the server answers for one route.
  struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "text/html";
    // Appended as "; charset=..." to the Content-Type when not empty ("GBK", "UTF-8").
    std::string charset;
    // Sent as the Location header (redirects).
    std::string location;
    // Waits this long before answering (cut short when the server stops).
    int delayMs = 0;
    // Sends the headers and then closes the connection without the promised body.
    bool drop = false;
    // Further headers (ETag, Last-Modified, Retry-After, ...).
    std::multimap<std::string, std::string> headers;
  };

  // Reply builders.
  static Reply Page(std::string body, std::string charset = "");
  // A file under tests/fixtures (relative path) or anywhere (absolute path).
  static Reply Fixture(const std::string& path, std::string charset = "");
  static Reply Redirect(std::string location, int status = 302);
  static Reply Status(int status, std::string body = "");
  static Reply Empty();
  static Reply Drop();
  static Reply Delayed(Reply reply, int delayMs);

  // One request as the server received it.
  struct Request {
    std::string method;
    std::string path;    // decoded path; an absolute URI when the server acts as a proxy
    std::string target;  // the request target exactly as sent (path and raw query)
    std::string query;   // the raw query string after '?', not decoded
    std::multimap<std::string, std::string> params;  // decoded query parameters
    std::multimap<std::string, std::string> headers;
    std::string Param(const std::string& key) const;  // "" when absent
  };

  FakeServer();
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT" (no trailing '/').
  std::string BaseUrl() const;
  // BaseUrl() + pathAndQuery.
  std::string Url(const std::string& pathAndQuery) const;

  // Answers every GET of `path` (any query) with `reply`.
  void Route(const std::string& path, Reply reply);
  // Answers a GET of `path` whose raw query string equals `query`; takes precedence
  // over the route of the path alone.
  void Route(const std::string& path, const std::string& query, Reply reply);
  // Answers successive GETs of `path` with successive replies; the last one repeats.
  void RouteSequence(const std::string& path, std::vector<Reply> replies);
  // Serves the files of `folder` (under tests/fixtures when relative) below the path
  // `prefix`: GET prefix + "a/b.html" answers with folder/a/b.html; missing files get
  // the default answer. Below exact routes.
  void RouteFolder(const std::string& prefix, const std::string& folder, std::string charset = "");
  // Answers every GET whatever its path (a proxy, a catch-all site); below exact routes.
  void RouteAll(Reply reply);
  // The answer for unknown paths: 404 with an empty body unless replaced.
  void SetDefault(Reply reply);

  std::vector<Request> Requests() const;
  size_t RequestCount() const;
  // The most requests the server was answering at the same moment.
  int MostAtOnce() const;
  // The requests whose path equals `path`.
  std::vector<Request> RequestsFor(const std::string& path) const;
  void ClearRequests();

  // Stops listening and wakes delayed answers; called by the destructor.
  void Stop();

 private:
  struct Replies {
    std::vector<Reply> list;
    size_t next = 0;
    Reply Take();
  };
  Reply Lookup(const std::string& path, const std::string& query);
  void WaitDelay(int delayMs);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::map<std::string, Replies> routes_;       // by path
  std::map<std::string, Replies> queryRoutes_;  // by path + '?' + query
  struct Folder {
    std::string prefix, path, charset;
  };
  std::vector<Folder> folders_;
  std::unique_ptr<Reply> all_;
  Reply default_;
  std::vector<Request> requests_;
  int atOnce_ = 0;
  int mostAtOnce_ = 0;
};

// Writes news.ini [hosts] in `folder` (the program folder when empty) so that every
// outside service's engine tag points at the server.
void PointAllServicesAt(const FakeServer& server, const std::string& folder = "");
