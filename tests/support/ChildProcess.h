#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/WaitUntil.h"

// A program started by a test, killed when the fixture goes if still running.
class TChildProcess {
 public:
  // Starts program with its arguments; extraEnv entries are "NAME=value".
  TChildProcess(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& extraEnv = {});
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  int Pid() const { return FPid; }
  bool Running();
  void Signal(int signal) const;

  // The exit code once the process ended within the bound; -signal if killed
  // by one; nothing if it still runs.
  std::optional<int> WaitFor(std::chrono::milliseconds bound);

 private:
  int FPid = -1;
  std::optional<int> FStatus;
};
