#pragma once
// The time a crawled item is stored with.
#include <optional>
#include <string_view>

#include "collector/admission/collector_settings.h"
#include "common/core/datetime.h"

// The parsed date text; nullopt when it is empty, does not parse or is older than
// `days` days. A time ahead of now becomes now.
std::optional<DateTime> CrawledItemTime(const CollectorSettings& settings, std::string_view dateText);
