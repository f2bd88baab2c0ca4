#pragma once

#include <string>

// What the choice of the program folder depends on.
struct TProgramFolderInputs {
  std::string ZelvarHome;          // $ZELVAR_HOME
  std::string ExecutableFolder;    // the folder of the running executable
  std::string InstalledBinFolder;  // where an install puts the executable
  std::string XdgDataHome;         // $XDG_DATA_HOME
  std::string Home;                // $HOME
};

// The folder the program keeps its settings, log and staging files in, with a
// trailing "/": the one named by ZELVAR_HOME; else the folder of the
// executable, as a station keeps it; but an installed program (its executable
// in the install's bin folder, or in any folder it may not write) keeps them
// in the user's data folder, $XDG_DATA_HOME/zelvar or ~/.local/share/zelvar.
std::string ChooseProgramFolder(const TProgramFolderInputs& inputs);

// The choice for this process, as it is: nothing is created.
std::string ChosenProgramFolder();
// The choice for this process; a user data folder is created when missing.
std::string ProgramFolder();

// The lock file of the single-instance guard, one per program folder.
std::string InstanceLockFile(const std::string& programFolder);
