#pragma once

#include <string>
#include <string_view>

// Case folding of the Latin letters alone: settings names, type names and
// phonebook entries compare so, while Cyrillic (in cp1251 or UTF-8) must match
// exactly.
char LowerAscii(char c);
std::string LowerAscii(std::string text);
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b);
