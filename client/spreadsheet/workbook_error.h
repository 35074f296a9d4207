#pragma once
// Why a spreadsheet file cannot be read; what() is GBK and ends up after the
// list's own message for an unreadable file.
#include <stdexcept>
#include <string>

class WorkbookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The texts the readers refuse a file with (GBK).
std::string DamagedFileText();          // the file's structure is broken
std::string PasswordProtectedText();    // the workbook is encrypted
std::string NotASpreadsheetText();      // neither .xls, .xlsx nor .csv
