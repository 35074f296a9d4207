#pragma once
// Plain HTTP GETs (libcurl) for the collection lines. Bodies come back as GBK text.
#include <string>
#include <string_view>
#include <vector>

#include "common/net/http_get.h"

// The proxy of the settings snapshot; set once at start, before any fetch.
struct ProxySettings {
  bool enabled = false;
  std::string host;
  int port = 80;
};
void SetProxySettings(const ProxySettings& proxy);
ProxySettings CurrentProxySettings();

// Base address (scheme, host, optional port, no trailing '/') of an outside
// service by engine tag ("36NS", "BDNS", ..., "HQ"): news.ini [hosts] or the built-in default.
std::string ServiceHost(std::string_view engineTag);
// Every engine tag that has a base address (the keys of news.ini [hosts]).
const std::vector<std::string>& ServiceEngineTags();

std::string UrlEncode(std::string_view bytes);
// These throw std::runtime_error on network errors, time-outs and error statuses.
std::string XmlHttpGetText(const std::string& url);
std::string XmlHttpGetBytes(const std::string& url);
// The ETag and Last-Modified of an earlier answer of an address ("" when unknown).
struct Validators {
  std::string etag;
  std::string lastModified;
  bool Empty() const { return etag.empty() && lastModified.empty(); }
};
// The XML-HTTP request's whole answer: status, Content-Type, the body's raw bytes,
// the address it finally came from and its validators. With validators it asks
// conditionally, and a 304 (nothing new, empty body) is an answer. Throws as
// XmlHttpGetBytes does.
HttpGetResult XmlHttpGetAnswer(const std::string& url, const Validators& validators = {});
// The User-Agent every request carries: the product's name and version.
std::string ProductUserAgent();
// The same without validators, waiting up to `timeoutMs` for the connection and
// between two bytes; abandoned (RequestCancelled) once `cancel`, when given, turns true.
HttpGetResult XmlHttpGetAnswer(const std::string& url, int timeoutMs, const std::atomic<bool>* cancel = nullptr);
// Without `followRedirects` a redirect answer also throws, as the socket client did;
// callers fall back to their other fetch then.
std::string SocketHttpGet(const std::string& url, int readTimeoutMs, bool useProxy, bool followRedirects);
// Lines split at CR, LF or CR LF, each written back with CR LF after it ("" stays "").
std::string LinesJoinedCrLf(std::string_view bytes);
// Valid UTF-8 converted to GBK, anything else taken as GBK; valid GBK either way (RepairGbk).
std::string Utf8OrRaw(std::string_view text);
// Never throws; empty text when every attempt failed.
std::string FetchPage(const std::string& url);
