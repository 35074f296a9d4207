#pragma once
// The shapes of a statement's top-level conditions that the plans tell apart: bounds of
// the dates, conditions of the kind, values that name no column.
#include "common/store/plans/statement.h"

namespace fulltext::detail {

// dtime compared with a text or with now() give or take days: true of every item
// between two that it is true of.
bool IsDateBound(const Statement& st, const Conjunct& c);

// Conditions of the kind alone (newstype compared with texts).
bool IsKindCondition(const Statement& st, const Conjunct& c);

// dtime compared with jet_now(), or with a text that begins with a real date.
bool BeginsWithDay(const Statement& st, const Conjunct& c);

// A value that names no column: texts, numbers, the statement's parameters and casts
// to a timestamp or an interval (the clock give or take days, as the translation
// writes it for a server: ($1::timestamp(0)-15*interval '1 day')).
bool NamesNoColumn(const Statement& st, size_t b, size_t e);

// Whether a condition names nothing but what the day counts keep: the keyword, the
// kind and (clsnewstab) the category, with values, comparisons and logic.
bool NamesOnlyKeptColumns(const Statement& st, const Conjunct& c, bool categorised);

}  // namespace fulltext::detail
