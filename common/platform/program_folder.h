#pragma once
// The program folder: where news.mdb, news.ini, the logs, the backups and the
// generated pages in image/ live. A portable copy (the executables in a folder
// the user may write, as dist/) keeps them beside its executables. An installed
// copy (the executables in <prefix>/lib/newsdesk, the shipped files in
// <prefix>/share/newsdesk) or one whose folder is not writable keeps them in the
// user's own data folder, $XDG_DATA_HOME/newsdesk (~/.local/share/newsdesk).
// NEWSDESK_HOME, when set, names the folder in every case.
#include <string>

// With a trailing '/'.
std::string ProgramFolder();
// ProgramFolder() + name.
std::string InProgramFolder(const std::string& name);
// The running executable's full path (links resolved).
std::string ExecutablePath();
// Its folder, with a trailing '/'.
std::string ExecutableFolder();
// Tests point the folder elsewhere (also exported as NEWSDESK_HOME for child processes).
void SetProgramFolder(const std::string& folder);

// The folder of what ships with the programs and is only read: the template
// news.mdb and news.ini, the page assets of image/ and the user guide help/.
// <prefix>/share/newsdesk/ for an installed copy, else the executable's folder.
std::string ShippedFolder();
// True when the program folder is the user's own data folder, made from the
// shipped template (see MakeUserFolder).
bool InUserFolder();
// $XDG_DATA_HOME/newsdesk/ when XDG_DATA_HOME is an absolute path, else
// ~/.local/share/newsdesk/ ($HOME, or the home of the user's account).
std::string UserDataFolder();

// A program that ships with this one (the collector "gleanery"): the program
// folder's own copy when there is one, else the one beside the running executable.
std::string ProgramFile(const std::string& name);
// A shipped file or folder that is only read ("help/index.htm"): the program
// folder's own copy when there is one, else the shipped one.
std::string ShippedFile(const std::string& name);
