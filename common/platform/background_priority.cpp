#include "common/platform/background_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// linux/ioprio.h: the idle class, asked for one thread by its id.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassIdle = 3;
constexpr int kIoprioClassShift = 13;
// A lower processor priority (0 is the default, 19 the lowest).
constexpr int kNiceness = 10;
}  // namespace

void LowerThisThreadsPriority() {
  const pid_t thread = static_cast<pid_t>(::syscall(SYS_gettid));
  // On Linux the "process" of setpriority and ioprio_set is the thread named.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kNiceness);
  ::syscall(SYS_ioprio_set, kIoprioWhoProcess, thread, kIoprioClassIdle << kIoprioClassShift);
}
