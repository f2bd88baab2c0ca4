#include "app/ProgramFolder.h"

#include <cstdlib>

#include "platform/FileSystem.h"

std::string ProgramFolder() {
  const char* home = std::getenv("ZELVAR_HOME");
  if (home != nullptr && home[0] != '\0') return WithTrailingSlash(home);
  return ExecutableFolder();
}

std::string InstanceLockFile(const std::string& programFolder) {
  return programFolder + "VrsZelvar.lock";
}
