#pragma once
// Items inserted one by one through a recordset (append/post), as the collection
// lines store them, then deleted again: what keeping the item tables' indexes,
// full-text index and counts costs a writer.
#include <functional>

#include "bench/support/timing.h"

class Connection;

namespace bench {

// Inserts `count` items of the first keyword (title, summary, source, time, address,
// kind) and removes them afterwards; the time of the inserts alone. `beforeRemoval`,
// when given, runs between the inserts and their removal (untimed here).
Took InsertItems(Connection& store, int count, const std::function<void()>& beforeRemoval = {});

}  // namespace bench
