/*
 * Fits outside text into one log line: cut at a character start, control bytes blanked, an
 * ellipsis marking the cut.
 */
#include "platform/CleanText.h"

#include "platform/TrimBlanks.h"

std::string CleanText(std::string_view text, std::size_t limit) {
  const bool cut = text.size() > limit;
  if (cut) {
    std::size_t end = limit;
    // Back to the first byte of a UTF-8 character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text = text.substr(0, end);
  }
  std::string clean(text);
  for (char& c : clean) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  if (cut) clean += "…";
  return clean;
}

std::string CleanReason(std::string_view text) { return CleanText(TrimBlanks(text), kReasonLimit); }
