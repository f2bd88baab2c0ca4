#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// How a test starts a program. Everything the child needs (argument and
// environment arrays, its descriptors) is prepared before it exists, and
// posix_spawn runs nothing else between fork and exec: a test program has
// threads, and only async-signal-safe calls are allowed there. The child starts
// with the signals as the program's own children have them (SetChildSignals),
// whatever the test runner blocks or ignores.
struct TSpawnOptions {
  // The child's descriptor ChildFd becomes a copy of From.
  struct TDup {
    int ChildFd;
    int From;
  };
  std::vector<std::string> ExtraEnv = {};  // "NAME=value", added to this environment
  bool NullInput = false;                  // stdin from /dev/null
  std::string OutputFile = {};             // stdout appended to this file
  std::vector<TDup> Dups = {};             // after the two above, in order
  bool OwnGroup = false;                   // the child leads a process group of its own
  bool SearchPath = false;                 // argv[0] is looked for on PATH
};

// Starts argv[0] with the arguments argv; its pid. Throws std::runtime_error when
// it cannot be started.
pid_t SpawnProcess(const std::vector<std::string>& argv, const TSpawnOptions& options = {});
