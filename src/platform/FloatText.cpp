/*
 * Converts numbers to and from operator text with the configured decimal separator, through the
 * locale-independent from_chars and to_chars, with '.' swapped for it.
 */
#include "platform/FloatText.h"

#include <charconv>
#include <cmath>

#include "platform/DecimalSeparator.h"

std::optional<double> ParseFloatText(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::string plain(text);
  const char separator = DecimalSeparator();
  for (char& c : plain) {
    // With separator '.', this first branch takes every point, so none is refused.
    if (c == separator) {
      c = '.';
    } else if (c == '.') {
      return std::nullopt;  // a point is no separator where the locale has another
    }
  }
  double value = 0;
  const char* const end = plain.data() + plain.size();
  const auto [stop, error] = std::from_chars(plain.data(), end, value);
  // Rejects empty text, trailing characters, out-of-range values, and the infinity or NaN
  // spellings that from_chars accepts.
  if (plain.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::string FloatText(double value) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      out += DecimalSeparator();
    } else if (c == 'e') {
      out += 'E';
      // From the exponent a '+' sign and leading zeros are dropped, keeping at least one digit:
      // "1e+20" becomes "1E20", "1e-05" becomes "1E-5".
      std::size_t k = i + 1;
      if (k < text.size() && (text[k] == '+' || text[k] == '-')) {
        if (text[k] == '-') out += '-';
        ++k;
      }
      while (k + 1 < text.size() && text[k] == '0') ++k;
      out.append(text, k, std::string::npos);
      break;
    } else {
      out += c;
    }
  }
  return out;
}
