#include "platform/SpawnDetached.h"

#include <sys/wait.h>
#include <unistd.h>

#include "platform/ChildSignals.h"

bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
  if (::access(program.c_str(), X_OK) != 0) return false;

  // Everything the child needs is prepared here: between fork and exec only
  // async-signal-safe calls are allowed in a process with threads.
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t middle = ::fork();
  if (middle < 0) return false;
  if (middle == 0) {
    // The middle process exits at once; the grandchild is adopted by init.
    if (::fork() != 0) ::_exit(0);
    ::setsid();
    ResetSignalsInChild();
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
