#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The date and time texts of the station's Russian locale.

// "dd.MM.yyyy H:mm:ss" in local time, as every log line carries it.
std::string DateTimeText(std::chrono::system_clock::time_point when);
std::string NowText();

// A time of day, as whole seconds since midnight (whole days are dropped):
// "H:mm:ss", e.g. "1:00:00".
std::string TimeText(std::chrono::seconds timeOfDay);

// Reads "H:mm:ss", "H:mm" or "H" (blanks around ignored); empty when the text
// is no valid time of day.
std::optional<std::chrono::seconds> ParseTimeText(std::string_view text);
