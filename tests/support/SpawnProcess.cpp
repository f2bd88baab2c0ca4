/*
 * Prepares everything before the child exists: the argument and environment arrays point into
 * local string copies, and the file actions run in the child in the order added (stdin, stdout,
 * then each Dup). posix_spawn returns an error number rather than setting errno, and that number
 * becomes the exception text.
 */
#include "support/SpawnProcess.h"

#include <fcntl.h>
#include <spawn.h>

#include <cstring>
#include <stdexcept>

#include "platform/ChildSignals.h"

extern char** environ;

pid_t SpawnProcess(const std::vector<std::string>& argv, const TSpawnOptions& options) {
  // Copied so that data() gives the writable char* the array needs; the copies must outlive the
  // spawn call.
  std::vector<std::string> words = argv;
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  std::vector<std::string> env;
  // The child gets this process's whole environment, with ExtraEnv entries added after it.
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), options.ExtraEnv.begin(), options.ExtraEnv.end());
  std::vector<char*> environment;
  for (std::string& entry : env) environment.push_back(entry.data());
  environment.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.NullInput) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!options.OutputFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, options.OutputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
  }
  for (const TSpawnOptions::TDup& dup : options.Dups) {
    posix_spawn_file_actions_adddup2(&actions, dup.From, dup.ChildFd);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  SetChildSignals(attributes);
  if (options.OwnGroup) {
    short flags = 0;
    posix_spawnattr_getflags(&attributes, &flags);
    posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETPGROUP));
    // A group id of 0 makes the child's own pid its process group id.
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = -1;
  const auto spawn = options.SearchPath ? ::posix_spawnp : ::posix_spawn;
  const int error =
      spawn(&pid, arguments[0], &actions, &attributes, arguments.data(), environment.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    throw std::runtime_error("cannot start " + argv.front() + ": " + std::strerror(error));
  }
  return pid;
}
