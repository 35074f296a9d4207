#pragma once
// Reading a search line's keyword rotation and stamping its keywords.
#include <vector>

#include "collector/admission/admission.h"

class Connection;

// The rows of the rotation's keyword query; an error gives no rows.
std::vector<KeywordRow> ReadKeywords(Connection& db, const RotationStatements& rotation);
// Writes the keyword's stamp; errors are ignored.
void StampKeyword(Connection& db, const RotationStatements& rotation, int keywordId);
