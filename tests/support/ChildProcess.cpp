/*
 * Runs a program as a child of the test and tracks its end by polling waitpid without blocking.
 * Once the child is reaped, its status is kept in FStatus and Running answers from it, so the pid
 * is never waited on twice. The destructor kills a child that is still running and waits up to ten
 * seconds for it to be reaped.
 */
#include "support/ChildProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/SpawnProcess.h"

TChildProcess::TChildProcess(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& extraEnv) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  FPid = SpawnProcess(argv, {.ExtraEnv = extraEnv});
}

TChildProcess::~TChildProcess() {
  if (Running()) {
    Signal(SIGKILL);
    WaitFor(std::chrono::seconds(10));
  }
}

bool TChildProcess::Running() {
  if (FStatus) return false;
  int status = 0;
  if (::waitpid(FPid, &status, WNOHANG) == FPid) {
    // A normal exit keeps its code, and a death by signal keeps the negated signal number, for
    // example -9 after SIGKILL.
    FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return false;
  }
  return true;
}

void TChildProcess::Signal(int signal) const { ::kill(FPid, signal); }

std::optional<int> TChildProcess::WaitFor(std::chrono::milliseconds bound) {
  // WaitUntil's result is not used: FStatus is simply empty if the bound passed while the child
  // was still running.
  WaitUntil([this] { return !Running(); }, bound);
  return FStatus;
}
