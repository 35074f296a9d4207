#pragma once
// Reading the result page of a search service nobody described to us: the result
// links (links with the width of a title, not in the site's navigation, header or
// footer) in page order,
// each with the date written next to it and the text next to it as its summary.
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "collector/feeds/feed_reader.h"
#include "common/core/datetime.h"

// The results of an HTML result page (GBK text) fetched from `pageUrl`. A result
// without a date found next to it has no `published`.
std::vector<FeedEntry> ReadResultList(std::string_view page, std::string_view pageUrl);

// The first date in the text next to a result: an age as the search engines write
// it ("3小时前", "25分钟前", "2天前", "10秒前", "2 hours ago", "3d") taken from now, else the first date
// of the crawl's date forms (not more than a day ahead). nullopt when there is none.
std::optional<DateTime> DateNextToResult(std::string_view plain);
