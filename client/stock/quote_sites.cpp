#include "client/stock/quote_sites.h"

#include <exception>

#include "common/net/fetch.h"
#include "common/store/connection.h"

std::string DefaultQuoteAddress() { return ServiceHost("HQ") + "/test/flashHQ.html"; }

std::optional<std::string> QuoteSiteAddress(Connection& db, const std::string& hqweb) {
  Recordset rs = db.Open("select * from stockview where hqweb=" + Q(hqweb));
  if (rs.Eof()) return std::nullopt;
  return rs["hqsite"].AsString();
}

std::string QuoteAddressFor(Connection& db, const std::string& stockweb) {
  try {
    if (auto site = QuoteSiteAddress(db, stockweb)) return *site;
  } catch (const std::exception&) {
  }
  return DefaultQuoteAddress();
}

std::vector<std::string> QuoteSiteNames(Connection& db) {
  std::vector<std::string> names;
  try {
    for (Recordset rs = db.Open("select * from stockview"); !rs.Eof(); rs.Next()) names.push_back(rs["hqweb"].AsString());
  } catch (const std::exception&) {
  }
  return names;
}
