// Feeds, outline files and pages announcing feeds come from anywhere: every byte
// string must be read, or refused, without a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "collector/feeds/feed_discovery.h"
#include "collector/feeds/feed_reader.h"
#include "collector/feeds/opml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first byte picks the declared charset, so the GBK path is reached as well.
  const std::string_view contentType = size > 0 && (data[0] & 1) ? "text/xml; charset=gbk" : "application/xml";
  IsFeed(bytes);
  ReadFeed(bytes, contentType, "http://feeds.example.com/news/rss.xml");
  ReadOpml(bytes);
  DiscoverFeeds(bytes, contentType, "http://www.example.com/index.html");
  return 0;
}
