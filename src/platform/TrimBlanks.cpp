/*
 * Strips from both ends every byte up to the space by unsigned value, so cp1251 and UTF-8 bytes
 * above 127 survive.
 */
#include "platform/TrimBlanks.h"

std::string_view TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}
