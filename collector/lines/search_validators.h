#pragma once
// The validators (ETag, Last-Modified) of the last answer of each search address of a
// search source (one per keyword and page), kept in the table searchanswers and sent
// back, so that a service whose results did not change answers 304 and costs nothing.
//
// A 304 says the results are those read last time, so it stands for "nothing new"
// only while they would be read the same way: each row keeps the basis it was read
// with (the settings that decide what is stored, the source's name and kind, the
// keyword), and validators of another basis are not sent. So the collector's restart
// after a change that matters asks afresh, and any other restart asks conditionally.
#include <string>

#include "collector/admission/admission.h"
#include "collector/admission/collector_settings.h"
#include "collector/search/search_source.h"
#include "common/net/fetch.h"

class Connection;

// The basis of a search answer: a short digest of the settings and names its results
// are read against.
std::string SearchAnswerBasis(const CollectorSettings& settings, const SearchSource& source, const KeywordRow& keyword);
// The validators to send for `url` of the source; none when the address has none kept,
// or kept on another basis. Errors give none.
Validators SearchValidatorsToSend(Connection& db, int sourceId, const std::string& url, const std::string& basis);
// Keeps the validators of an answer of `url`, the search of keyword `keywordId`, on
// `basis` (a 304 keeps the row as it is); errors are ignored.
void KeepSearchValidators(Connection& db, int sourceId, int keywordId, const std::string& url,
                          const std::string& basis, const Validators& answered, bool notModified);
