// The two request kinds the lines use and the general page fetch built on them.
#include "common/net/fetch.h"

#include "common/net/charset.h"
#include "common/net/http_get.h"
#include "common/util/system.h"

namespace {

// Every request names the product and its version; the part in brackets tells the
// two request kinds apart (the socket kind is the second attempt of a page).
const std::string& AgentOf(bool socket) {
  static const std::string xml = "Newsdesk-Gleanery/" + ProgramVersion() + " (news collector; request)";
  static const std::string sock = "Newsdesk-Gleanery/" + ProgramVersion() + " (news collector; socket)";
  return socket ? sock : xml;
}

// Read again on every request, so SetProxySettings reaches the next request. Empty means a direct
// connection; otherwise a host h on port 8080 gives "h:8080".
std::string ProxyAddress() {
  ProxySettings proxy = CurrentProxySettings();
  if (!proxy.enabled || proxy.host.empty()) return {};
  return proxy.host + ":" + std::to_string(proxy.port);
}

// One value bounds both the connection and the wait between bytes. Redirects are always followed
// here.
HttpGetResult XmlHttpGet(const std::string& url, const Validators& validators = {}, int timeoutMs = 5000,
                         const std::atomic<bool>* cancel = nullptr) {
  HttpGetOptions options;
  options.cancel = cancel;
  options.ifNoneMatch = validators.etag;
  options.ifModifiedSince = validators.lastModified;
  options.connectTimeoutMs = timeoutMs;
  options.receiveTimeoutMs = timeoutMs;
  options.followRedirects = true;
  options.proxy = ProxyAddress();
  options.userAgent = AgentOf(false);
  return HttpGet(url, options);
}

std::string XmlHttpBytesOrEmpty(const std::string& url) {
  try {
    // Every exception becomes "", HostDeferred included, so an empty body cannot be told apart
    // from a failure.
    return XmlHttpGetBytes(url);
  } catch (...) {
    return {};
  }
}

}  // namespace

std::string XmlHttpGetText(const std::string& url) {
  HttpGetResult result = XmlHttpGet(url);
  // The header's charset wins over a <meta> tag. Statuses of 400 or more have already thrown in
  // HttpGet.
  return BodyToGbk(result.body, DeclaredCharset(result.contentType, result.body));
}

// Every line ends in CR LF afterwards, the last one included.
std::string XmlHttpGetBytes(const std::string& url) { return LinesJoinedCrLf(XmlHttpGet(url).body); }

HttpGetResult XmlHttpGetAnswer(const std::string& url, const Validators& validators) {
  return XmlHttpGet(url, validators);
}

std::string ProductUserAgent() { return AgentOf(false); }
HttpGetResult XmlHttpGetAnswer(const std::string& url, int timeoutMs, const std::atomic<bool>* cancel) {
  return XmlHttpGet(url, {}, timeoutMs, cancel);
}

std::string SocketHttpGet(const std::string& url, int readTimeoutMs, bool useProxy, bool followRedirects) {
  HttpGetOptions options;
  // The socket client has no connection bound of its own; the read time-out bounds it too.
  options.connectTimeoutMs = readTimeoutMs;
  options.receiveTimeoutMs = readTimeoutMs;
  options.followRedirects = followRedirects;
  if (useProxy) options.proxy = ProxyAddress();
  options.userAgent = AgentOf(true);
  // With followRedirects false, a redirect answer throws inside HttpGet.
  return HttpGet(url, options).body;
}

std::string FetchPage(const std::string& url) {
  // Three attempts: the XML request, then the socket request, then the XML request again, but only
  // if the socket request threw. A socket request that succeeds with an empty body ends the fetch
  // without the third attempt.
  std::string page = Utf8OrRaw(XmlHttpBytesOrEmpty(url));
  if (!page.empty()) return page;
  try {
    return Utf8OrRaw(LinesJoinedCrLf(SocketHttpGet(url, 5000, true, true)));
  } catch (...) {
    return Utf8OrRaw(XmlHttpBytesOrEmpty(url));
  }
}

std::string LinesJoinedCrLf(std::string_view body) {
  std::string out;
  // The reservation is only a size hint; append grows the string as needed.
  out.reserve(body.size() + body.size() / 32 + 2);
  size_t i = 0;
  while (i < body.size()) {
    // Example: "a\nb\r\nc" gives "a\r\nb\r\nc\r\n", and "a\r\r\n" gives "a\r\n\r\n" because the
    // lone CR ends an empty line. An empty body skips the loop and stays "".
    size_t end = body.find_first_of("\r\n", i);
    if (end == std::string_view::npos) {
      out.append(body.substr(i));
      out.append("\r\n");
      break;
    }
    out.append(body.substr(i, end - i));
    out.append("\r\n");
    // Steps over two bytes only for a CR immediately followed by LF, so "\r\n" counts as one line
    // end and "\n\r" as two.
    i = end + ((body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n') ? 2 : 1);
  }
  return out;
}
