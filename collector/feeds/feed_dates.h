#pragma once
// Times as feeds write them, turned into the local time of this machine.
#include <optional>
#include <string_view>

#include "common/core/datetime.h"

// RFC 822 / RFC 2822 ("Thu, 19 Aug 2021 17:45:00 +0800", two-digit years and the
// North American zone names of RFC 822 included) or ISO 8601 / RFC 3339
// ("2005-12-21T22:51:36Z", "2020-01-31T15:05:16+00:00", a date alone). A time
// without a zone is taken as local time already. nullopt when neither form reads.
std::optional<DateTime> ParseFeedDate(std::string_view text);
