#pragma once

#include <cstdio>
#include <ctime>
#include <string>

// "zelvar --status": the receivers' delivery states for a monitoring system,
// read from the settings and Status.ini of the program folder without
// touching either, so a running copy is not disturbed: nothing is written or
// created, not even a missing program folder. One summary line, then one line
// per receiver of Zelvar.ini (number, destination, state, last success,
// failures since), tab-separated.
//
// Returns the exit code in the monitoring plug-ins' convention:
//   0 OK: every enabled receiver was delivered within twice its interval (or
//     failed since, but is not overdue yet);
//   1 WARNING: an enabled receiver is overdue (no success within twice its
//     interval, a station's first delivery included) and no failure is
//     recorded since its last success;
//   2 CRITICAL: an enabled receiver is overdue and its latest attempt failed;
//   3 UNKNOWN: the state cannot be told: the program folder, Zelvar.ini or
//     Status.ini cannot be read (missing, no regular file, unreadable, too
//     large, not text), RecieverCount is no count, no receiver is enabled, or
//     a receiver's last success lies after now (the clock was set back).
// A problem with the folder or a file decides alone; among the receivers
// CRITICAL goes before WARNING, WARNING before UNKNOWN. The reason is on the
// summary line. A missing Status.ini alone is no problem: a station that
// never delivered has none, and its receivers are "не передавался".
int PrintStatusReport(const std::string& programFolder, std::time_t now, std::FILE* out);
