/*
 * Extracts one delimited field by stepping over k delimiters from the start, then trims the slice
 * up to the next delimiter or the end.
 */
#include "data/GetField.h"

#include "platform/TrimBlanks.h"

std::string GetField(std::string_view text, int k, std::string_view delimiter) {
  // Text no longer than the delimiter, such as ";" split at ";", gives empty for every k.
  if (k < 0 || delimiter.empty() || text.size() <= delimiter.size() ||
      text.find(delimiter) == std::string_view::npos) {
    return {};
  }
  std::size_t start = 0;
  for (int field = 0; field < k; ++field) {
    const std::size_t next = text.find(delimiter, start);
    if (next == std::string_view::npos) return {};
    start = next + delimiter.size();
    if (start >= text.size()) return {};  // a trailing delimiter starts no field
  }
  const std::size_t end = text.find(delimiter, start);
  return std::string(
      TrimBlanks(text.substr(start, end == std::string_view::npos ? end : end - start)));
}
