/*
 * Rewrites a microblog post's HTML before it is drawn. PrepareWeiboText finds the first picture's
 * src, makes a relative address absolute against kWeiboPictureOrigin or replaces a Baidu-hosted
 * one with sina.jpg. It then hands the text after that address to ClickablePictures, which adds a
 * click handler to each further "<IMG " tag.
 */
#include "client/pages/weibo_text.h"

#include "common/core/gbk.h"
#include "common/text/byte_text.h"
#include "common/text/markup.h"

const char* const kWeiboPictureOrigin = "http://www.baidu.com";

namespace {

// Every "<IMG " (any case) made to open its picture in a window of its own on a click.
std::string ClickablePictures(std::string_view rest) {
  static const std::string handler =
      "<IMG  onclick =\"window.open(this.src);\"  title=\"" + "点击看大图"_gbk + "\" ";
  const std::string lower = bytetext::LowerAsciiText(rest);
  std::string out;
  std::size_t from = 0;
  // Matching runs on the lowered copy while copying from the original, so each tag's own five
  // bytes are replaced by the handler.
  for (std::size_t at = lower.find("<img "); at != std::string::npos; at = lower.find("<img ", from)) {
    out.append(rest.substr(from, at - from));
    out += handler;
    from = at + 5;
  }
  out.append(rest.substr(from));
  return out;
}
}  // namespace

std::string PrepareWeiboText(std::string_view text) {
  try {
    const int a = PosNoCase("<IMG ", text);
    // Positions are 1-based with 0 for none; without a picture tag the src search starts at 1.
    const int b = PosNoCaseFrom("src=\"", text, a > 0 ? a : 1);
    if (b <= 0) return std::string(text);
    const std::size_t addressStart = static_cast<std::size_t>(b) - 1 + 5;  // 0-based, after src="
    const std::size_t e = text.find('"', addressStart);
    if (e == std::string_view::npos) return std::string(text);
    const std::string_view head = text.substr(0, addressStart);
    std::string address(text.substr(addressStart, e - addressStart));
    const std::string_view rest = text.substr(e);
    const std::string scheme = bytetext::LowerAsciiText(address.substr(0, 6));
    // https addresses are as absolute as http ones.
    if (scheme.rfind("http:", 0) != 0 && scheme.rfind("https:", 0) != 0) {
      address = std::string(kWeiboPictureOrigin) + (address.starts_with("/") ? "" : "/") + address;
    } else if (bytetext::LowerAsciiText(address).find("baidu.com") != std::string::npos) {
      address = "sina.jpg";
    }
    return std::string(head) + address + ClickablePictures(rest);
  } catch (...) {
    return std::string(text);
  }
}
