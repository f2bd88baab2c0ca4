#pragma once

#include <optional>
#include <string>
#include <string_view>

// Numbers as the operator types and reads them: the system decimal separator,
// never the C locale.

// The whole text (blanks around ignored) as a number; nothing when it is none.
std::optional<double> ParseFloatText(std::string_view text);

// General format, at most 15 significant digits, no exponent where the digits
// suffice: 1.5 -> "1,5", 15 -> "15", 1e20 -> "1E20".
std::string FloatText(double value);
