#pragma once

#include <ctime>
#include <string>

// A write cut short by a kill leaves its temporary file (see
// RemoveStaleTemporaryFiles). At start the program removes its own, older than
// the start: those of its files in the program folder ("Zelvar.ini",
// "Params.ini", "DataTyp.ini", "Log.txt", "Status.ini", named in any letter
// case, as the settings are found), those beside the target of such a file
// that is a symbolic link (the target is what a save replaces), and any in the
// staging folders of the receivers 1 to recieverCount. Returns how many went.
int RemoveLeftOverFiles(const std::string& appPath, int recieverCount, std::time_t started);
