#include "client/webview/load_error_page.h"

#include <QWebEngineLoadingInfo>

namespace {
constexpr int kAborted = -3;         // net::ERR_ABORTED
constexpr int kFileNotFound = -6;    // net::ERR_FILE_NOT_FOUND
constexpr int kTimedOut = -7;        // net::ERR_TIMED_OUT
constexpr int kRefused = -102;       // net::ERR_CONNECTION_REFUSED
constexpr int kConnectTimedOut = -118;  // net::ERR_CONNECTION_TIMED_OUT

QString T(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

bool IsAbortedLoad(const QWebEngineLoadingInfo& info) {
  return info.errorDomain() == QWebEngineLoadingInfo::ConnectionErrorDomain && info.errorCode() == kAborted;
}

QString LoadErrorReason(const QWebEngineLoadingInfo& info) {
  QString words;
  switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::DnsErrorDomain:
      words = T("找不到这个网站，请检查地址或网络连接。");
      break;
    case QWebEngineLoadingInfo::CertificateErrorDomain:
      words = T("网站的安全证书有问题。");
      break;
    case QWebEngineLoadingInfo::HttpErrorDomain:
      words = T("网站返回了错误。");
      break;
    default:
      switch (info.errorCode()) {
        case kFileNotFound: words = T("找不到这个页面。"); break;
        case kTimedOut:
        case kConnectTimedOut: words = T("连接超时，网站没有回应。"); break;
        case kRefused: words = T("网站拒绝了连接。"); break;
        default: words = T("网络连接出错。"); break;
      }
  }
  const QString code = info.errorString();
  return code.isEmpty() || code.contains('<') ? words : words + " (" + code + ")";
}

QString LoadErrorPage(const QString& address, const QString& reason) {
  const QString shown = address.toHtmlEscaped();
  return T("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>页面无法打开</title><style>"
           "body{margin:48px auto;max-width:640px;padding:0 24px;font:15px/1.7 sans-serif;color:#333;"
           "background:#f4f5f7}h1{font-size:20px;color:#c8161d;margin:0 0 12px}p{margin:6px 0;"
           "word-break:break-all}a{color:#1a4b8c}</style></head><body><h1>页面无法打开</h1><p>地址：") +
         shown + T("</p><p>原因：") + reason.toHtmlEscaped() + T("</p><p><a href=\"") + shown +
         T("\">重试</a></p></body></html>");
}
