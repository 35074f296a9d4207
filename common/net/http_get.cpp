/*
 * Performs one GET on a fresh libcurl easy handle. The options become curl settings, the body is
 * appended to the result, and a header callback keeps the ETag, Last-Modified and Retry-After of
 * the final answer. The transfer runs inside a HostTurn, taken only once every option is set,
 * which is told the outcome: Failed for a transport error, Answered with the status otherwise.
 * Header values and error texts go through RepairGbk before they leave. Error statuses, and
 * redirect answers when redirects are off, become exceptions only after the host's record is
 * updated.
 */
#include "common/net/http_get.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "common/core/gbk.h"
#include "common/net/host_courtesy.h"

namespace {

void InitCurlOnce() {
  static std::once_flag once;
  // call_once runs curl_global_init once, even when several threads make their first request at
  // the same moment.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t AppendBody(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  // Returning the full byte count tells libcurl that everything was taken; a smaller count would
  // abort the transfer.
  return size * count;
}

struct Headers {
  std::string etag, lastModified, retryAfter;
};

// Keeps the headers of the last answer (a redirect's headers are replaced by the next).
size_t ReadHeader(char* data, size_t size, size_t count, void* target) {
  auto* headers = static_cast<Headers*>(target);
  std::string line(data, size * count);
  // Each status line starts a new answer (a redirect, or an interim 100 answer), so the headers
  // kept so far are cleared.
  if (line.rfind("HTTP/", 0) == 0) {
    *headers = Headers{};
    return size * count;
  }
  const size_t colon = line.find(':');
  // Lines without a colon, such as the blank line that ends a header block, are ignored.
  if (colon == std::string::npos) return size * count;
  std::string name = line.substr(0, colon);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string value = line.substr(colon + 1);
  value.erase(0, value.find_first_not_of(" \t"));
  // Example: "Retry-After:  120\r\n" keeps "120".
  value.erase(value.find_last_not_of(" \t\r\n") + 1);
  if (name == "etag") headers->etag = value;
  else if (name == "last-modified") headers->lastModified = value;
  else if (name == "retry-after") headers->retryAfter = value;
  return size * count;
}

// libcurl asks this during the transfer (about once a second while nothing arrives);
// a non-zero answer abandons the request.
int CheckCancel(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // The flag is only read, never reset; after a non-zero return, curl_easy_perform returns
  // CURLE_ABORTED_BY_CALLBACK.
  return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}  // namespace

HttpGetResult HttpGet(const std::string& url, const HttpGetOptions& options) {
  InitCurlOnce();
  // The unique_ptr cleans up the handle on every return and throw below.
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) throw std::runtime_error("cannot create an HTTP request");
  CURL* h = handle.get();
  HttpGetResult result;
  // libcurl writes its message here during the transfer, so the buffer must outlive
  // curl_easy_perform.
  char error[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name resolution
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &result.body);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
  // A receive time-out: give up when less than one byte a second arrives for that long.
  long receiveSeconds = (options.receiveTimeoutMs + 999) / 1000;
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, receiveSeconds < 1 ? 1L : receiveSeconds);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
  // Past ten redirects, curl_easy_perform fails and the transfer becomes a transport failure.
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // compressed answers are unpacked
  // The proxy comes from the settings only, never from the environment.
  curl_easy_setopt(h, CURLOPT_PROXY, options.proxy.c_str());
  // An empty NOPROXY also overrides any NO_PROXY variable of the environment.
  curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  if (!options.userAgent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, options.userAgent.c_str());
  Headers headers;
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, ReadHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &headers);
  std::unique_ptr<curl_slist, SlistDeleter> sent;
  // Header values go out as they came in (GBK-safe ASCII in practice); no line breaks.
  auto add = [&](const std::string& name, const std::string& value) {
    // Skips empty values, so requests without validators carry no conditional headers. Skips
    // values with CR or LF, so a value cannot add a header line of its own.
    if (value.empty() || value.find_first_of("\r\n") != std::string::npos) return;
    // release hands the list to curl_slist_append, and the head it returns is owned again.
    sent.reset(curl_slist_append(sent.release(), (name + ": " + value).c_str()));
  };
  add("If-None-Match", options.ifNoneMatch);
  add("If-Modified-Since", options.ifModifiedSince);
  // The list must live until the transfer ends; it lives until the function returns.
  if (sent) curl_easy_setopt(h, CURLOPT_HTTPHEADER, sent.get());
  if (options.cancel) {
    // A flag already set stops the request before any connection and before the host's turn.
    if (options.cancel->load()) throw RequestCancelled(url + ": cancelled");
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    // const_cast only passes the flag through void*; CheckCancel reads it through a const pointer.
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(options.cancel));
    // libcurl calls the progress callback only while NOPROGRESS is off.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  }

  // Taken right before the transfer, after all setup. It may throw HostDeferred or wait for
  // another thread's request to the same host. Its destructor frees the host on every path below,
  // including the throws.
  HostTurn turn(url);
  CURLcode rc = curl_easy_perform(h);
  // A cancellation returns before Failed, so it does not count as a failure of the host.
  if (rc == CURLE_ABORTED_BY_CALLBACK && options.cancel) throw RequestCancelled(url + ": cancelled");
  if (rc != CURLE_OK) {
    const std::string why = error[0] ? std::string(error) : std::string(curl_easy_strerror(rc));
    turn.Failed(RepairGbk(why));
    throw std::runtime_error(url + ": " + why);
  }
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  // Called before the status checks below throw, so an error status still updates the host's
  // record.
  turn.Answered(result.status, headers.retryAfter);
  result.etag = RepairGbk(headers.etag);
  result.lastModified = RepairGbk(headers.lastModified);
  char* type = nullptr;
  // Header values come from outside: made valid GBK where they enter.
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) result.contentType = RepairGbk(type);
  char* effective = nullptr;
  result.finalUrl =
      RepairGbk(curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective ? effective : url);
  if (result.status >= 400) throw std::runtime_error(url + ": HTTP status " + std::to_string(result.status));
  // 304 is excluded because it is an answer. Without following, any other 3xx throws with its
  // target.
  if (!options.followRedirects && result.status >= 300 && !result.NotModified()) {
    char* target = nullptr;
    // REDIRECT_URL is the target libcurl would have followed; it may be null, which gives an empty
    // target.
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &target);
    throw std::runtime_error(url + ": HTTP status " + std::to_string(result.status) + ", moved to " +
                             (target ? target : ""));
  }
  return result;
}
