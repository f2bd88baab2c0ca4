/*
 * Splits text into lines on any break style, and joins lines back into cp1251 with CR LF after
 * each.
 */
#include "platform/TextLines.h"

#include "platform/Cp1251.h"

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // CR LF counts as one break; without this skip, the LF would end an extra empty line.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

std::string TextFileContent(const std::vector<std::string>& lines) {
  std::string content;
  for (const auto& line : lines) {
    content += Utf8ToCp1251(line);
    content += "\r\n";
  }
  return content;
}
