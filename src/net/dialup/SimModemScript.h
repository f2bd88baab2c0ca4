#pragma once

#include <istream>
#include <map>
#include <string>
#include <vector>

// How the simulated modem behaves, read from a small text file:
//
//   modems = Sim modem A, Sim modem B   (optional; empty: no modem at all)
//   [Office]                            (one section per phonebook entry)
//   states = 0 1 2 3 14 18              (states reported in turn; connected follows)
//   delay = 20                          (milliseconds before each state, default 10)
//   fail = 676                          (instead of connecting, fail with this error)
//   hang = yes                          (neither connect nor fail: dial until hung up)
//   hangup = 50                         (ms until a hung-up link is gone; "never")
//   number = 5551234                    (dial parameters, optional)
//   user = station
//
// Lines starting with "#" or ";" and blank lines are skipped.
struct TSimEntry {
  std::vector<int> States{0, 1, 2, 3, 4, 5, 14, 18};
  int DelayMs = 10;
  int FailError = 0;
  bool Hang = false;
  // -1: the link never goes after a hang-up.
  int HangUpDelayMs = 0;
  std::string Number;
  std::string User;
};

struct TSimScript {
  std::vector<std::string> Modems{"Simulated modem"};
  std::map<std::string, TSimEntry> Entries;
};

// Throws std::runtime_error naming the line of the first fault.
TSimScript ParseSimScript(std::istream& in);
// Throws std::runtime_error when the file cannot be read or is faulty.
TSimScript LoadSimScript(const std::string& path);
