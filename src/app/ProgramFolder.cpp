/*
 * Picks the program folder and the path of the single-instance lock. The Choose functions take
 * every environment fact as input, so their rules can be tried without touching the system; the
 * other functions gather those facts from the environment, the executable's folder, getuid and
 * access checks, and pass them in. Every returned folder ends in "/".
 */
#include "app/ProgramFolder.h"

#include <limits.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/FileSystem.h"

#ifndef ZELVAR_INSTALL_BINDIR
// Empty by default, so no executable folder is then taken as installed.
#define ZELVAR_INSTALL_BINDIR ""
#endif

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A name for the folder: FNV-1a of its real path, in hexadecimal.
std::string FolderKey(const std::string& folder) {
  char real[PATH_MAX];
  // A path realpath cannot resolve, such as a missing folder, is hashed as given.
  const std::string path = ::realpath(folder.c_str(), real) != nullptr ? real : folder;
  // Each byte is XORed into the hash, which is then multiplied by the FNV prime.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char text[17];
  // 16 hex digits plus the terminating zero fill the 17-byte buffer.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace

std::string ChooseProgramFolder(const TProgramFolderInputs& inputs) {
  if (!inputs.ZelvarHome.empty()) return WithTrailingSlash(inputs.ZelvarHome);
  const std::string executable = WithTrailingSlash(inputs.ExecutableFolder);
  // Both sides gain a trailing slash first, so "/usr/bin" matches "/usr/bin/".
  const bool installed = !inputs.InstalledBinFolder.empty() &&
                         executable == WithTrailingSlash(inputs.InstalledBinFolder);
  if (!installed && ::access(executable.c_str(), W_OK) == 0) return executable;
  // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
  if (inputs.XdgDataHome.starts_with('/')) return WithTrailingSlash(inputs.XdgDataHome) + "zelvar/";
  // Reached when ZELVAR_HOME is empty, the executable folder is installed or not writable, and
  // XDG_DATA_HOME is not absolute.
  return WithTrailingSlash(inputs.Home) + ".local/share/zelvar/";
}

std::string ChosenProgramFolder() {
  return ChooseProgramFolder({Environment("ZELVAR_HOME"), ExecutableFolder(), ZELVAR_INSTALL_BINDIR,
                              Environment("XDG_DATA_HOME"), Environment("HOME")});
}

std::string ProgramFolder() {
  const std::string folder = ChosenProgramFolder();
  ForceDirectories(folder);
  return folder;
}

std::string ChooseInstanceLockFile(const std::string& programFolder,
                                   const TLockPlaceInputs& inputs) {
  const std::string folder = WithTrailingSlash(programFolder);
  if (inputs.FolderHoldsLock) return folder + "VrsZelvar.lock";
  const std::string key = FolderKey(folder);
  // A relative XDG_RUNTIME_DIR is invalid by the XDG rules and is ignored.
  if (inputs.XdgRuntimeDir.starts_with('/')) {
    return WithTrailingSlash(inputs.XdgRuntimeDir) + "zelvar-" + key + ".lock";
  }
  if (!inputs.RunUserDir.empty()) {
    return WithTrailingSlash(inputs.RunUserDir) + "zelvar-" + key + ".lock";
  }
  // Shared by every user: each has a lock of its own there.
  return WithTrailingSlash(inputs.TmpDir) + "zelvar-" + std::to_string(inputs.Uid) + "-" + key +
         ".lock";
}

std::string InstanceLockFile(const std::string& programFolder) {
  const std::string folder = WithTrailingSlash(programFolder);
  const unsigned uid = ::getuid();
  std::string runUser = "/run/user/" + std::to_string(uid);
  // The per-user runtime folder is offered only when it exists and can be written.
  if (!DirectoryExists(runUser) || ::access(runUser.c_str(), W_OK) != 0) runUser.clear();
  // A read-only folder that already holds a lock file keeps its lock there, so every copy on it
  // finds the same one.
  const bool holds = ::access(folder.c_str(), W_OK) == 0 ||
                     ::access((folder + "VrsZelvar.lock").c_str(), F_OK) == 0;
  return ChooseInstanceLockFile(folder,
                                {holds, Environment("XDG_RUNTIME_DIR"), runUser, "/tmp", uid});
}
