#pragma once
// Filter words (filterstring): the statements of the filter window.
#include <string>

class Connection;

struct FilterOutcome {
  std::string message;  // shown to the user; empty when none
  bool changed = false;
};

std::string FilterGridSql();
std::string FilterSearchSql(const std::string& text);

// Adds a typed word; an empty word does nothing, a known word is refused.
FilterOutcome AddFilterWord(Connection& conn, const std::string& typed);
// Stores the typed word for row `id` (re-saving an unchanged word counts as a change).
FilterOutcome ModifyFilterWord(Connection& conn, int id, const std::string& typed);
