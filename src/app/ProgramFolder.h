#pragma once

#include <string>

// The folder the program keeps its settings, log and staging files in, with a
// trailing "/": the folder of the executable, or the one named by the
// environment variable ZELVAR_HOME (packaged installs, demos, tests).
std::string ProgramFolder();

// The lock file of the single-instance guard, one per program folder.
std::string InstanceLockFile(const std::string& programFolder);
