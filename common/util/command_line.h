#pragma once
// The two options both programs answer without starting: --version and --help.
// Every other argument is left to the program (and Qt's own options to Qt).
#include <string>

// When argv holds --version or --help, prints the version ("newsdesk 1.0.0") or
// the program's summary followed by the options, the data folder and the
// environment variables, on standard output, and returns true: the program then
// ends at once.
bool AnswerInfoOption(int argc, char** argv, const std::string& program, const std::string& summary);
