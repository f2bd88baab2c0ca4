/*
 * Folds only 'A' to 'Z', byte by byte; every other byte, such as UTF-8 or cp1251 letters, passes
 * unchanged.
 */
#include "platform/AsciiCase.h"

#include <algorithm>

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string text) {
  for (char& c : text) c = LowerAscii(c);
  return text;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}
