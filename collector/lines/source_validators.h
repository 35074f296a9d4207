#pragma once
// The validators (ETag, Last-Modified) of the last answer of each source (websource)
// and subscribed page (orderpage), kept in their rows and sent back, so that an
// unchanged feed or page answers 304 and costs nothing. The first request of each
// row in a collector process goes out without them: the collector restarts after
// every change of keywords or settings, and what a new keyword looks for may stand
// on an unchanged page.
#include <string>

#include "common/net/fetch.h"

class Connection;

// The validators to send for the row `id` of `table` ("websource" or "orderpage");
// none for its first request in this process, or when the row has none.
Validators ValidatorsToSend(Connection& db, const std::string& table, int id);
// Keeps the validators of an answer (a 304 keeps the earlier ones); errors are ignored.
void KeepValidators(Connection& db, const std::string& table, int id, const Validators& sent,
                    const Validators& answered, bool notModified);
// Forgets which rows were asked in this process (tests).
void ForgetAskedRows();
