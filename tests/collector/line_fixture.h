#pragma once
// A collector test with the fake service server: every engine host points at it,
// fixture result pages are served from tests/fixtures/collector ("{{BASE}}" in a
// page becomes the server's address).
#include <fstream>
#include <sstream>

#include "common/net/fetch.h"
#include "tests/collector/collector_fixture.h"
#include "tests/support/fake_server.h"

class LineTest : public CollectorTest {
 protected:
  void SetUp() override {
    CollectorTest::SetUp();
    PointAllServicesAt(server, folder.Path());
    settings.news = settings.blog = settings.bbs = settings.tieba = settings.weibo = true;
    settings.filterList = BuiltInFilterEntry() + "|" + "代开 发票"_gbk;
    Apply();
  }

  std::string Page(const std::string& name) {
    std::ifstream in(std::string(NEWSDESK_FIXTURES) + "/collector/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    for (std::size_t p; (p = body.find("{{BASE}}")) != std::string::npos;) body.replace(p, 8, server.BaseUrl());
    return body;
  }
  void Serve(const std::string& path, const std::string& fixture) { server.Route(path, FakeServer::Page(Page(fixture), "UTF-8")); }
  std::vector<std::string> Queries(const std::string& path) {
    std::vector<std::string> out;
    for (const auto& r : server.RequestsFor(path)) out.push_back(r.query);
    return out;
  }

  FakeServer server;
};
