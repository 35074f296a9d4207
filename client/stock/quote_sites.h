#pragma once
// The quote sites of the stock window (stockview: hqweb names, hqsite addresses).
#include <optional>
#include <string>
#include <vector>

class Connection;

// The built-in default quote page of the outside quote service ([hosts] HQ).
std::string DefaultQuoteAddress();
// The address of the chosen site (stockweb), or the default when no row names it.
std::string QuoteAddressFor(Connection& db, const std::string& stockweb);
// The address of a named site, when there is one.
std::optional<std::string> QuoteSiteAddress(Connection& db, const std::string& hqweb);
// Every site name (errors give an empty list).
std::vector<std::string> QuoteSiteNames(Connection& db);
