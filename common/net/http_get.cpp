#include "common/net/http_get.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t AppendBody(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}  // namespace

HttpGetResult HttpGet(const std::string& url, const HttpGetOptions& options) {
  InitCurlOnce();
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) throw std::runtime_error("cannot create an HTTP request");
  CURL* h = handle.get();
  HttpGetResult result;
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
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // compressed answers are unpacked
  // The proxy comes from the settings only, never from the environment.
  curl_easy_setopt(h, CURLOPT_PROXY, options.proxy.c_str());
  curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  if (!options.userAgent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, options.userAgent.c_str());

  CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK)
    throw std::runtime_error(url + ": " + (error[0] ? std::string(error) : std::string(curl_easy_strerror(rc))));
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  char* type = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) result.contentType = type;
  char* effective = nullptr;
  result.finalUrl = curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective ? effective : url;
  if (result.status >= 400) throw std::runtime_error(url + ": HTTP status " + std::to_string(result.status));
  if (!options.followRedirects && result.status >= 300) {
    char* target = nullptr;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &target);
    throw std::runtime_error(url + ": HTTP status " + std::to_string(result.status) + ", moved to " +
                             (target ? target : ""));
  }
  return result;
}
