#pragma once
// The newest item a page could show: a page follows new items by comparing it
// with the one it had when it was built. GBK.
#include <cstdint>
#include <string>

class Connection;
struct PageState;

// The query (one column, "m") of the newest item id of the page's rows; "" for
// pages that do not follow new items (snapshots, web pages).
std::string NewestItemQuery(const PageState& state);

// Its answer: 0 when the page has no item yet, -1 when it follows none or the
// query fails.
std::int64_t NewestItemOf(Connection& db, const PageState& state);
