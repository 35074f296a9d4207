#pragma once
// How often the server's autovacuum visits the tables the pages walk.
//
// The newest items of a category are found by walking an index alone (the time index
// holds the kind, the keyword and the id), and a reader's new items through the index
// of their unread rows. The server can answer such a walk from the index only for
// table pages its visibility map shows all-visible; every item stored, every item
// marked seen (a new row version: zt is in an index) and every unread row deleted
// takes its page out of that map until a vacuum visits the table. By the server's
// defaults that is after a fifth of the table has changed: weeks for a desk's archive,
// while its pages read the items' rows for the very entries they walk. Visited after a
// fixed number of changes instead, the map stays nearly whole at a small cost (the
// visit reads only the pages that changed).
#include <string>
#include <vector>

class Connection;

// Gives newstab and newsunread the autovacuum settings the pages need, each where the
// table has no value for it: a value the server's administrator set stays. Nothing is
// issued where every setting has a value. Throws StoreError.
void UpgradeServerVacuumSettings(Connection& db);

// The settings given, "name=value" (for tests).
const std::vector<std::string>& ServerVacuumSettings();
