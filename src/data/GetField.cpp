#include "data/GetField.h"

std::string_view TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string GetField(std::string_view text, int k, std::string_view delimiter) {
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
