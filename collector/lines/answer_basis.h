#pragma once
// What reading an answer depends on, so that a 304 ("the same as last time") is taken
// as "nothing new" only while the answer would be read the same way: a short digest
// of the settings that decide admission and of the thing's own names. Kept beside the
// validators of the answer; validators kept on another basis are not sent back.
#include <string>
#include <vector>

#include "collector/admission/collector_settings.h"

class Connection;

// The digest (16 hexadecimal digits) of the admission settings and `parts`.
std::string AnswerBasis(const CollectorSettings& settings, const std::vector<std::string>& parts);
// Every enabled keyword with its sources, as one text: a keyword added, removed or
// given another source may look for what stands on an unchanged page. Throws StoreError.
std::string EnabledKeywordsText(Connection& db);
