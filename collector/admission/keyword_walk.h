#pragma once
// Reading a search line's keyword rotation and stamping its keywords.
#include <vector>

#include "collector/admission/admission.h"
#include "common/store/claims.h"

class Connection;

// The rows of the rotation's keyword query; an error gives no rows.
std::vector<KeywordRow> ReadKeywords(Connection& db, const RotationStatements& rotation);
// Takes the keyword for this collector until the claim's scope ends (after its stamp);
// false when another collector works on it or has finished it since it was read.
WorkClaim ClaimKeyword(Connection& db, const RotationStatements& rotation, const KeywordRow& keyword);
// Writes the keyword's stamp; errors are ignored.
void StampKeyword(Connection& db, const RotationStatements& rotation, int keywordId);
