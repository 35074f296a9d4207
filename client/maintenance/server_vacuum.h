#pragma once
// On a team's server the start-up's VACUUM (ANALYZE) is the archive's, not the member's:
// every member's client would otherwise run it on the same days (each keeps its own
// day in news.ini), one after another behind its wait box, and a member starting while
// another's runs would wait for it. The server knows when its items were last vacuumed
// and analysed (by a member or by its own autovacuum) and whether a vacuum runs now.
#include <string>

constexpr int kServerVacuumDays = 5;

// Whether the server's archive wants the start-up's VACUUM (ANALYZE): no vacuum of this
// database under way, and the items not both vacuumed and analysed in the last `days`
// days. True where the server cannot be asked (the VACUUM then goes as before).
bool ServerVacuumDue(const std::string& conninfo, int days);
