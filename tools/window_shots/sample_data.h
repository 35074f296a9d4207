#pragma once
// A small but lived-in database for the screenshots: three categories with
// keywords, 850 items of every kind over the last ten days (the newest 40
// unread), a subscription column with its page and items, a source site.
#include "common/core/datetime.h"

class Connection;

void FillSampleData(Connection& db, DateTime now);
