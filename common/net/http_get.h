#pragma once
// One GET with libcurl, shared by the two request kinds of fetch.h.
#include <atomic>
#include <stdexcept>
#include <string>

struct HttpGetOptions {
  int connectTimeoutMs = 5000;   // name resolution and connection
  int receiveTimeoutMs = 5000;   // the longest wait without a byte arriving
  bool followRedirects = true;
  std::string proxy;             // "host:port", or empty for a direct connection
  std::string userAgent;
  // Validators of an earlier answer: sent as If-None-Match and If-Modified-Since.
  std::string ifNoneMatch;
  std::string ifModifiedSince;
  // When set, the request is abandoned soon after the flag turns true (within about a
  // second, whether bytes arrive or not) and HttpGet throws RequestCancelled.
  const std::atomic<bool>* cancel = nullptr;
};

// Thrown by HttpGet when its request was cancelled through HttpGetOptions::cancel.
struct RequestCancelled : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct HttpGetResult {
  long status = 0;
  std::string contentType;  // the Content-Type header of the final answer
  std::string finalUrl;     // the address the final answer came from, after redirects
  std::string body;         // raw bytes
  std::string etag;         // the ETag and Last-Modified headers of the final answer
  std::string lastModified;
  bool NotModified() const { return status == 304; }
};

// Throws std::runtime_error on network errors, time-outs and statuses of 400 or more,
// and on a redirect answer when redirects are not followed; 304 (not modified) is an
// answer. Goes through the host's turn (host_courtesy.h): HostDeferred while the host
// is being left alone.
HttpGetResult HttpGet(const std::string& url, const HttpGetOptions& options);
