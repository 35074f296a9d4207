#include "tests/support/fake_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/net/fetch.h"
#include "common/platform/program_folder.h"
#include "common/util/ini.h"

namespace {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("fake server: no fixture file " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Absolute paths are kept as given; anything else is taken relative to NEWSDESK_FIXTURES, so
// "a/b.html" becomes "<fixtures>/a/b.html".
std::string FixtureFile(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  return std::string(NEWSDESK_FIXTURES) + "/" + path;
}

}  // namespace

FakeServer::Reply FakeServer::Page(std::string body, std::string charset) {
  Reply r;
  r.body = std::move(body);
  r.charset = std::move(charset);
  return r;
}

FakeServer::Reply FakeServer::Fixture(const std::string& path, std::string charset) {
  return Page(ReadWholeFile(FixtureFile(path)), std::move(charset));
}

FakeServer::Reply FakeServer::Redirect(std::string location, int status) {
  Reply r;
  r.status = status;
  r.location = std::move(location);
  return r;
}

FakeServer::Reply FakeServer::Status(int status, std::string body) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

FakeServer::Reply FakeServer::Empty() { return Reply{}; }

FakeServer::Reply FakeServer::Drop() {
  Reply r;
  r.drop = true;
  return r;
}

// The delay runs after the request has been logged and counted, so overlapping delayed requests
// show up in MostAtOnce.
FakeServer::Reply FakeServer::Delayed(Reply reply, int delayMs) {
  reply.delayMs = delayMs;
  return reply;
}

std::string FakeServer::Request::Param(const std::string& key) const {
  auto it = params.find(key);
  return it == params.end() ? std::string() : it->second;
}

FakeServer::FakeServer() : server_(std::make_unique<httplib::Server>()) {
  default_ = Status(404);
  // One request per connection, so each request arrives on a fresh connection.
  server_->set_keep_alive_max_count(1);
  server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    Request seen;
    seen.method = req.method;
    seen.path = req.path;
    seen.target = req.target;
    auto mark = req.target.find('?');
    // The raw text after "?" is kept verbatim and becomes part of a query route's key, so the
    // order of parameters matters there.
    if (mark != std::string::npos) seen.query = req.target.substr(mark + 1);
    for (const auto& [k, v] : req.params) seen.params.emplace(k, v);
    for (const auto& [k, v] : req.headers) seen.headers.emplace(k, v);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(seen);
      // atOnce_ counts handlers in progress and mostAtOnce_ keeps its peak; two requests delayed
      // at the same time leave it at 2.
      mostAtOnce_ = std::max(mostAtOnce_, ++atOnce_);
    }

    Reply reply = Lookup(seen.path, seen.query);
    // The wait releases the mutex, so other requests are served meanwhile, and Stop ends it early.
    if (reply.delayMs > 0) WaitDelay(reply.delayMs);
    {
      std::lock_guard lock(mutex_);
      --atOnce_;
    }

    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (!reply.location.empty()) res.set_header("Location", reply.location);
    std::string type = reply.contentType;
    if (!reply.charset.empty()) type += "; charset=" + reply.charset;
    // The provider announces 1000 bytes and then fails at once, so the client sees a response cut
    // short.
    if (reply.drop) {
      // Promise a body, then fail while writing it: the connection closes half-way.
      res.set_content_provider(
          1000, type, [](size_t, size_t, httplib::DataSink&) { return false; });
      return;
    }
    if (reply.body.empty()) {
      res.set_content("", type);
      return;
    }
    // Sent as it is: a content provider with a known length is never compressed.
    auto body = std::make_shared<std::string>(std::move(reply.body));
    // The shared_ptr keeps the body alive for as long as the provider may still be called after
    // the handler returns.
    res.set_content_provider(body->size(), type, [body](size_t offset, size_t length, httplib::DataSink& sink) {
      sink.write(body->data() + offset, length);
      return true;
    });
  });

  // The loop waits up to about two seconds for the listener to run, so the first request of a test
  // does not race the thread start.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake server: cannot bind a loopback port");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  for (int i = 0; i < 2000 && !server_->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServer::~FakeServer() { Stop(); }

void FakeServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    // stopping_ is set under the lock before notify_all, so a handler that starts its wait
    // afterwards sees it through the predicate and returns at once.
    stopping_ = true;
  }
  stopped_.notify_all();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

void FakeServer::WaitDelay(int delayMs) {
  std::unique_lock lock(mutex_);
  stopped_.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return stopping_; });
}

std::string FakeServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string FakeServer::Url(const std::string& pathAndQuery) const { return BaseUrl() + pathAndQuery; }

// Gives the replies in order and then repeats the last one: with {A, B}, requests receive A, B, B,
// and so on. The list is never empty, because both Route overloads and RouteSequence always store
// at least one reply.
FakeServer::Reply FakeServer::Replies::Take() {
  const Reply& reply = list[std::min(next, list.size() - 1)];
  if (next < list.size()) ++next;
  return reply;
}

void FakeServer::Route(const std::string& path, Reply reply) { RouteSequence(path, {std::move(reply)}); }

void FakeServer::Route(const std::string& path, const std::string& query, Reply reply) {
  std::lock_guard lock(mutex_);
  // The key matches the one Lookup builds, and a second call for the same path and query replaces
  // the first.
  queryRoutes_[path + "?" + query] = Replies{{std::move(reply)}};
}

void FakeServer::RouteSequence(const std::string& path, std::vector<Reply> replies) {
  std::lock_guard lock(mutex_);
  // An empty sequence stores a copy of the current default, so a later SetDefault does not change
  // this route.
  if (replies.empty()) replies.push_back(default_);
  routes_[path] = Replies{std::move(replies)};
}

void FakeServer::RouteFolder(const std::string& prefix, const std::string& folder, std::string charset) {
  std::lock_guard lock(mutex_);
  folders_.push_back({prefix, FixtureFile(folder), std::move(charset)});
}

void FakeServer::RouteAll(Reply reply) {
  std::lock_guard lock(mutex_);
  all_ = std::make_unique<Reply>(std::move(reply));
}

void FakeServer::SetDefault(Reply reply) {
  std::lock_guard lock(mutex_);
  default_ = std::move(reply);
}

FakeServer::Reply FakeServer::Lookup(const std::string& path, const std::string& query) {
  std::lock_guard lock(mutex_);
  if (auto it = queryRoutes_.find(path + "?" + query); it != queryRoutes_.end()) return it->second.Take();
  if (auto it = routes_.find(path); it != routes_.end()) return it->second.Take();
  for (const auto& folder : folders_) {
    // The prefix is cut off and the rest is looked up under the folder: prefix "/site/" and path
    // "/site/a.html" read <folder>/a.html. Paths containing ".." are skipped.
    if (path.compare(0, folder.prefix.size(), folder.prefix) != 0) continue;
    std::string rest = path.substr(folder.prefix.size());
    if (rest.find("..") != std::string::npos) continue;
    std::string file = folder.path + "/" + rest;
    std::ifstream probe(file, std::ios::binary);
    // Missing files and directories fall through to the next folder, then to the catch-all reply,
    // then to the default.
    if (probe && !std::filesystem::is_directory(file)) return Page(ReadWholeFile(file), folder.charset);
  }
  if (all_) return *all_;
  return default_;
}

std::vector<FakeServer::Request> FakeServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int FakeServer::MostAtOnce() const {
  std::lock_guard lock(mutex_);
  return mostAtOnce_;
}

size_t FakeServer::RequestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

// Matches the path exactly and ignores the query, so "/feed.xml?x=1" is counted under "/feed.xml".
std::vector<FakeServer::Request> FakeServer::RequestsFor(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<Request> out;
  for (const auto& r : requests_)
    if (r.path == path) out.push_back(r);
  return out;
}

void FakeServer::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void PointAllServicesAt(const FakeServer& server, const std::string& folder) {
  // An empty folder means the program folder. The server's base URL is written under "hosts" for
  // every tag ServiceEngineTags returns.
  std::string where = folder.empty() ? ProgramFolder() : folder;
  for (const auto& tag : ServiceEngineTags()) WriteIniSetting(where, "hosts", tag, server.BaseUrl());
}
