#pragma once
// One GET with libcurl, shared by the two request kinds of fetch.h.
#include <string>

struct HttpGetOptions {
  int connectTimeoutMs = 5000;   // name resolution and connection
  int receiveTimeoutMs = 5000;   // the longest wait without a byte arriving
  bool followRedirects = true;
  std::string proxy;             // "host:port", or empty for a direct connection
  std::string userAgent;
};

struct HttpGetResult {
  long status = 0;
  std::string contentType;  // the Content-Type header of the final answer
  std::string finalUrl;     // the address the final answer came from, after redirects
  std::string body;         // raw bytes
};

// Throws std::runtime_error on network errors, time-outs and statuses of 400 or more,
// and on a redirect answer when redirects are not followed.
HttpGetResult HttpGet(const std::string& url, const HttpGetOptions& options);
