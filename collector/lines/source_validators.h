#pragma once
// The validators (ETag, Last-Modified) of the last answer of each source (websource)
// and subscribed page (orderpage), kept in their rows and sent back, so that an
// unchanged feed or page answers 304 and costs nothing. The collector restarts after
// every change of keywords or settings, and what a new keyword looks for may stand on
// an unchanged page: so the row keeps the basis its answer was read on (answer_basis.h:
// the admission settings, the row's names, the enabled keywords), and the first request
// of a row in a collector process sends the validators only while that basis holds.
#include <string>

#include "common/net/fetch.h"

class Connection;

// The validators to send for the row `id` of `table` ("websource" or "orderpage"):
// those of its last answer once this process has asked the row; before that, only
// when they were kept on `basis`. None when the row has none ("" basis: none).
Validators ValidatorsToSend(Connection& db, const std::string& table, int id, const std::string& basis);
// Keeps the validators of an answer and the basis it was read on (a 304 keeps the
// earlier ones); errors are ignored.
void KeepValidators(Connection& db, const std::string& table, int id, const Validators& sent,
                    const Validators& answered, bool notModified, const std::string& basis);
// Forgets which rows were asked in this process (tests).
void ForgetAskedRows();
