#pragma once
// The start-up's answer to a damaged news.mdb: what happened, in plain words, and
// two ways out, in this order: the newest backup that passes its check (named by
// its date and its number of items), or the rows still readable read out into a
// new file. Either keeps the damaged file as "news.damaged-<date>.mdb" and shows
// the numbers of items before and after.
#include <string>

// True when the file is damaged (DamagedAtStart), or when `probeError` (an error
// of the start's probe, GBK; may be empty) is one of a damaged file.
bool DatabaseDamaged(const std::string& probeError);
// Asks and repairs. True when the file was replaced (the application must end).
bool OfferDamagedFileRepair();
