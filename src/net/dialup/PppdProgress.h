#pragma once

#include <optional>
#include <string>

// What one output line of pppd (or of the chat script it runs) says about the
// dial: a state reached, or the error the dial is going to fail with.
struct TPppdProgress {
  std::optional<int> State;
  int Error = 0;
};

TPppdProgress PppdLineProgress(const std::string& line);

// The error of a pppd that ended with this exit code; hungUp: we asked it to end.
int PppdExitError(int exitCode, bool hungUp);
