#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A text from outside (a server's reply, a system error) as it may stand in a
// log line or a message box: line breaks and other control characters become
// blanks, so that it cannot forge lines of its own, and a text longer than
// limit bytes is cut (never inside a character) and ends with "…".
std::string CleanText(std::string_view text, std::size_t limit = 1000);

// A reason from outside (a server's reply line, the system's or the TLS
// library's reason) as it stands in a log line or a receiver's record:
// cleaned as CleanText does, cut at kReasonLimit bytes, without the blanks a
// line end leaves.
std::string CleanReason(std::string_view text);
inline constexpr std::size_t kReasonLimit = 200;
