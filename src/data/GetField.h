#pragma once

#include <string>
#include <string_view>

// Field k (from 0) of text split at delimiter, with blanks and control
// characters trimmed from both ends. Empty when the text holds no delimiter at
// all, when it is not longer than the delimiter, and for a field beyond the
// last; a delimiter at the very end of the text starts no further field.
std::string GetField(std::string_view text, int k, std::string_view delimiter);
