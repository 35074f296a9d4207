#pragma once
// The collector's own rows about things the user may delete or change, and about the
// hosts it asked, cleared at its start of what no longer belongs to anything. The
// client restarts the collector after every change of keywords and sources, so a
// deleted thing's rows go at the next start instead of staying for good:
//   enginestamps     rows of a deleted keyword
//   searchanswers    rows of a deleted search source or keyword, or of an address the
//                    source no longer asks (its search address was edited)
//   collectstate     kind "source" rows of a deleted source; kind "host" rows of a host
//                    not asked for a day whose wait is over (a deleted source's host,
//                    or one a crawled page no longer links to)
//   workclaims       (on a server) claims of collectors that ended without letting go
//                    (killed: the client ends its collector so at every exit)
#include <cstddef>

class Connection;

// Deletes those rows; returns how many went. A store error ends the sweep of that
// table quietly (what is left goes at a later start).
std::size_t ForgetStaleStates(Connection& db);
