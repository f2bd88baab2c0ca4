#pragma once

#include <ctime>
#include <string>
#include <unordered_set>

// A copy into a destination folder cut short by a kill leaves its temporary
// file there, ".<name>.zelvar-tmp.XXXXXX" beside the destination <name> (see
// RemoveStaleTemporaryFiles). Before a copy, those of the destination's name
// that are older than this run and no process holds are removed, until a copy
// to it has succeeded: a folder is looked through once a run while its copies
// succeed (a failed copy removes its own temporary file). The worker's only.
class TLeftOverCopies {
 public:
  TLeftOverCopies();

  void BeforeCopy(const std::string& destination);
  void Copied(const std::string& destination);

 private:
  const std::time_t FStarted;
  std::unordered_set<std::string> FCopied;  // the destinations copied to in this run
};
