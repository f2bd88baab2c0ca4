#pragma once

#include <cstdio>
#include <ctime>
#include <string>

// "zelvar --status": the receivers' delivery states for a monitoring system,
// read from the settings and Status.ini of the program folder without
// touching either, so a running copy is not disturbed. One summary line, then
// one line per receiver (number, destination, state, last success, failures
// since), tab-separated.
//
// Returns the exit code in the monitoring plug-ins' convention: 0 when every
// enabled receiver was delivered within twice its interval, 1 when one was
// not, 2 when the program folder cannot be read.
int PrintStatusReport(const std::string& programFolder, std::time_t now, std::FILE* out);
