#pragma once
// The user's own program folder of an installed copy, made from the shipped
// template on the first start of either program.
#include <string>

// When the program folder is the user's data folder: creates it (private to the
// user) with image/, and copies from the shipped folder each of news.mdb and
// news.ini that it lacks; what the user already has is never touched. Does
// nothing for any other program folder. False when the folder or a file could
// not be made (the start then goes on and reports what is missing as usual).
bool MakeUserFolder();

// The same for a given folder and template folder (both with a trailing '/').
bool MakeFolderFromTemplate(const std::string& folder, const std::string& templateFolder);
