/*
 * Converts between numbers and text using the system decimal separator rather than the C locale.
 * Float parsing trims the text, rewrites it through Normalized into the neutral form that
 * from_chars reads, and then requires from_chars to consume every character. Integer parsing drops
 * one leading plus and hands the trimmed text to from_chars directly. FloatToStr rounds once to 15
 * significant digits in scientific form and rebuilds a fixed or exponent layout from those digits.
 * The Def variants turn any EConvertError into the fallback.
 */
#include "platform/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/DecimalSeparator.h"
#include "platform/TrimBlanks.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void ThrowNotFloat(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

[[noreturn]] void ThrowNotInteger(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

// The text rewritten for from_chars ("-12.5e+3"), or empty when it is no number.
std::string Normalized(std::string_view text, char separator) {
  std::string out;
  std::size_t i = 0;
  // The plus sign is dropped because from_chars accepts only a minus.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') out += '-';
    ++i;
  }
  // The count covers digits on both sides of the separator, so "5," and ",5" pass with a comma
  // separator, while a lone separator or sign gives an empty result.
  int digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) out += text[i];
  if (i < text.size() && text[i] == separator) {
    out += '.';
    for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits) out += text[i];
  }
  if (digits == 0) return {};
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    out += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
    int exponentDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++exponentDigits) out += text[i];
    // An exponent mark needs at least one digit, so "1e" and "1e+" are rejected rather than read
    // as 1.
    if (exponentDigits == 0) return {};
  }
  // Any character left over, such as a second separator or a letter, rejects the whole text.
  return i == text.size() ? out : std::string();
}

}  // namespace

double StrToFloat(std::string_view text) {
  const std::string_view trimmed = TrimBlanks(text);
  const std::string normalized = Normalized(trimmed, DecimalSeparator());
  // The message quotes the input as given, before trimming.
  if (normalized.empty()) ThrowNotFloat(text);
  double value = 0;
  const auto [end, error] =
      std::from_chars(normalized.data(), normalized.data() + normalized.size(), value);
  // Out-of-range values such as "1e400" make from_chars report an error, so they throw instead of
  // yielding infinity.
  if (error != std::errc() || end != normalized.data() + normalized.size()) ThrowNotFloat(text);
  return value;
}

double StrToFloatDef(std::string_view text, double fallback) {
  try {
    return StrToFloat(text);
  } catch (const EConvertError&) {
    return fallback;
  }
}

std::int32_t StrToInt(std::string_view text) {
  std::string_view trimmed = TrimBlanks(text);
  // from_chars rejects a leading plus, so it is stripped here; the digit check stops "+-5" from
  // being read as -5 once the plus is gone.
  if (!trimmed.empty() && trimmed.front() == '+') {
    trimmed.remove_prefix(1);
    if (trimmed.empty() || !IsDigit(trimmed.front())) ThrowNotInteger(text);
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  // Values beyond 32 bits give result_out_of_range and throw.
  if (error != std::errc() || end != trimmed.data() + trimmed.size()) ThrowNotInteger(text);
  return value;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback) {
  try {
    return StrToInt(text);
  } catch (const EConvertError&) {
    return fallback;
  }
}

std::string FloatToStr(double value) {
  // Zero, the infinities and NaN all print as "0".
  if (value == 0 || !std::isfinite(value)) return "0";
  // 15 significant digits, rounded once; the layout is chosen from them.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const bool negative = text.front() == '-';
  const std::size_t ePos = text.find('e');
  std::string digits;
  for (char c : text.substr(0, ePos)) {
    if (IsDigit(c)) digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::atoi(std::string(text.substr(ePos + 1)).c_str());
  const char separator = DecimalSeparator();

  std::string out = negative ? "-" : "";
  // 1e15 prints as "1E15" and 1.5e-7 as "1.5E-7", with the first digit before the separator.
  if (exponent >= 15 || exponent < -5) {
    out += digits.front();
    if (digits.size() > 1) out += separator + digits.substr(1);
    return out + "E" + std::to_string(exponent);
  }
  // For 0.00125 the digits are "125" and the exponent is -3, so two zeros follow "0," and then the
  // digits come.
  if (exponent < 0) {
    return out + "0" + separator + std::string(static_cast<std::size_t>(-exponent - 1), '0') +
           digits;
  }
  const auto integerDigits = static_cast<std::size_t>(exponent + 1);
  // For 1500 the digits are "15" with four integer places, so two zeros are padded; 1234.5 instead
  // splits into "1234" and "5".
  if (digits.size() <= integerDigits) {
    return out + digits + std::string(integerDigits - digits.size(), '0');
  }
  return out + digits.substr(0, integerDigits) + separator + digits.substr(integerDigits);
}

std::int64_t RoundHalfEven(double value) {
  const double rounded = std::nearbyint(value);  // the default mode rounds halves to even
  // 2^63 is exact in a double, so these bounds are exact. The negated test also rejects NaN, for
  // which both comparisons are false. For example, 2.5 gives 2 and 3.5 gives 4.
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) {
    throw EConvertError("'" + FloatToStr(value) + "' is too large for an integer");
  }
  return static_cast<std::int64_t>(rounded);
}
