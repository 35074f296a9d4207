#pragma once
// The files of the program folder the user may have spoilt by hand: the page
// assets of image/ are put back from the copy the program carries, silently; a
// folder that cannot be written is said plainly before anything else fails.
#include <string>

// Copies every page asset missing from ProgramFolder() + "image/" (the folder
// itself too) from the program's own copy. Returns how many files were put back.
int RestorePageAssets();
// The program folder and news.mdb in it can be written.
bool ProgramFolderWritable();
// The message for a folder that cannot be written (GBK).
std::string ReadOnlyFolderText(const std::string& folder);
