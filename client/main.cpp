// newsdesk: the desktop client.
#include "client/startup/program_entry.h"

int main(int argc, char** argv) { return RunClient(argc, argv); }
