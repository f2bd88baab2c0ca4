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

// Where the lock of a program folder goes.
struct TLockPlaceInputs {
  // The folder can be written, or already holds a lock file.
  bool FolderHoldsLock = true;
  std::string XdgRuntimeDir;  // $XDG_RUNTIME_DIR
  std::string RunUserDir;     // /run/user/UID, when it is there to write in
  std::string TmpDir;         // the last resort, with the user in the name
  unsigned Uid = 0;
};

// The lock file of the single-instance guard, one per program folder: in the
// folder, "VrsZelvar.lock", when the folder can hold it; else (a read-only
// folder) in the user's runtime folder, the first of $XDG_RUNTIME_DIR,
// /run/user/UID and /tmp, named after the folder's real path
// ("zelvar-<hash>.lock", in /tmp "zelvar-<uid>-<hash>.lock"), so that every
// copy started on that folder finds the same one.
std::string ChooseInstanceLockFile(const std::string& programFolder,
                                   const TLockPlaceInputs& inputs);

// The choice for this process.
std::string InstanceLockFile(const std::string& programFolder);
