#pragma once
// The version that last started on this program folder, kept in its file
// "version", so that the first start of a newer version says in cust.log that it
// upgrades the user's database.
#include <string>

// The recorded version; empty when none is recorded (a new folder, or one last
// used by a version that kept no record).
std::string LastStartedVersion();
// Records the running version.
void RecordStartedVersion();
