#pragma once

#include <functional>
#include <string>

// Receives the text of a problem found in a settings file and worked around
// (" Получатель 2: ..."); the caller turns it into an error line of the log.
using TConfigReport = std::function<void(const std::string& text)>;

// Lists read from hand-editable files (receivers, data type lists, manual
// parameters, catalogue types and their lines) are read at most this long: each
// entry costs a read of the whole file, so a mistyped count of a million would
// freeze the start.
inline constexpr int kMaxListCount = 1000;

// The count to read, cut to the ceiling; what is cut is reported.
int LimitListCount(int count, const std::string& what, const TConfigReport& report);
