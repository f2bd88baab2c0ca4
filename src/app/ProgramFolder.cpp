#include "app/ProgramFolder.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/FileSystem.h"

#ifndef ZELVAR_INSTALL_BINDIR
#define ZELVAR_INSTALL_BINDIR ""
#endif

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::string ChooseProgramFolder(const TProgramFolderInputs& inputs) {
  if (!inputs.ZelvarHome.empty()) return WithTrailingSlash(inputs.ZelvarHome);
  const std::string executable = WithTrailingSlash(inputs.ExecutableFolder);
  const bool installed = !inputs.InstalledBinFolder.empty() &&
                         executable == WithTrailingSlash(inputs.InstalledBinFolder);
  if (!installed && ::access(executable.c_str(), W_OK) == 0) return executable;
  // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
  if (inputs.XdgDataHome.starts_with('/')) return WithTrailingSlash(inputs.XdgDataHome) + "zelvar/";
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

std::string InstanceLockFile(const std::string& programFolder) {
  return programFolder + "VrsZelvar.lock";
}
