#pragma once
// Filling a database with items and damaging pages of a file, for the tests of
// damaged files and their recovery.
#include <string>

// Appends `items` news items (keyword "k") in one transaction.
void FillItems(const std::string& dbPath, int items);
// Overwrites `pages` pages of the file, from the middle on, with garbage bytes.
void DamagePages(const std::string& dbPath, int pages);
