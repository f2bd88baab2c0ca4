#pragma once

#include <string>
#include <vector>

// A running "pppd call <entry>" found among the processes.
struct TPppdCall {
  int Pid = 0;
  std::string Entry;
};

// The pppd links running on the machine, by pid, from the command lines in the
// process folder; processes that vanish while it is read are skipped.
std::vector<TPppdCall> FindPppdCalls(const std::string& procRoot = "/proc/");
