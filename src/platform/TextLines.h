#pragma once

#include <string>
#include <string_view>
#include <vector>

// The lines of a text: CR LF, CR or LF end a line; a final line break adds no
// empty line, and an empty text has none.
std::vector<std::string> SplitLines(std::string_view text);

// The lines as a station text file holds them: cp1251, every line ended by CR LF.
std::string TextFileContent(const std::vector<std::string>& lines);
