#pragma once
// Checks and normalisation of the web addresses typed into the source, subscription
// and link dialogs. Messages are GBK; an empty message means the input passed.
#include <string>
#include <string_view>

// Name and address as typed: trimmed, single quotes removed.
std::string TidyEntry(std::string_view typed);
// The checks every site dialog makes on the tidied name and address: names present,
// an address beyond "http://" with a "." after its first character and longer than 5.
std::string EntryProblem(const std::string& name, const std::string& address);
// "http://" in front unless the address already names http:// or https:// (any case),
// then scheme and host name in lower case; the rest (path, query) stays as typed.
std::string NormaliseAddress(std::string_view address);
// The stricter form checks of the site dialog on a normalised address:
// no doubled "://", ":/" or "//", no "::".
std::string AddressFormProblem(const std::string& normalised);
// A blog address must say "blog" (any case) and point below the site root (scheme + host + "/").
std::string BlogAddressProblem(const std::string& normalised);
// scheme + host + "/" of an address.
std::string SiteRootOf(const std::string& address);
