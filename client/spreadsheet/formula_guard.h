#pragma once
// Text cells that a spreadsheet program would take for a formula. A program that
// opens comma-separated text reads a cell beginning with "=", "+", "-", "@", a tab
// or a carriage return as a formula, so a title or name collected from the web
// could run as one (=HYPERLINK, =WEBSERVICE, DDE). Such a cell is written with a
// single quote in front, the usual mark for "text follows", and the quote is taken
// off again when the file is read back. Cells that already begin with quotes before
// such a character get one more, so that every text comes back as it was.
#include <string>
#include <string_view>

// The text as a comma-separated file holds it.
std::string GuardFormulaLead(std::string_view text);
// The text a guarded cell stood for (other cells unchanged).
std::string UnguardFormulaLead(std::string_view text);
