#pragma once

#include <optional>
#include <string>

// The system's reason in the words of a station's reports where a station
// meets it ("нет прав на чтение", "не найден" ...), else the system's text.
std::string ReasonText(int error);

// What keeps a file from being read as a settings or state file, checked
// without changing anything: nothing when it can be read; `missing` when there
// is no file (a link to nothing is a problem, not a missing file). A FIFO or a
// device is never opened, so the check cannot hang; the content is read once,
// a block at a time, for bytes no text holds.
std::optional<std::string> FileProblem(const std::string& path, long long maxSize, bool& missing);
