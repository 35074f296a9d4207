#include "common/util/system.h"

#include <malloc.h>

#define NEWSDESK_STR2(x) #x
#define NEWSDESK_STR(x) NEWSDESK_STR2(x)

std::string ProgramVersion() {
#if defined(NEWSDESK_VERSION_MAJOR) && defined(NEWSDESK_VERSION_MINOR)
  return NEWSDESK_STR(NEWSDESK_VERSION_MAJOR) "." NEWSDESK_STR(NEWSDESK_VERSION_MINOR);
#else
  return "0.0.0.0";
#endif
}

std::string FullProgramVersion() {
#ifdef NEWSDESK_VERSION
  return NEWSDESK_VERSION;
#else
  return ProgramVersion();
#endif
}

void TrimWorkingSet() { malloc_trim(0); }

void RefreshTrayArea() {}
