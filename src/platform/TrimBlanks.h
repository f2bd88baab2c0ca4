#pragma once

#include <string_view>

// Blanks and control characters removed from both ends.
std::string_view TrimBlanks(std::string_view text);
