#include "client/webview/sandbox_check.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

bool EngineSandboxPossible() {
  if (geteuid() == 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) _exit(unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET) == 0 ? 0 : 1);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
