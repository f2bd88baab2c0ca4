#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Numbers as the station writes them: the system decimal separator, never the
// process's C locale.

// A text that is no number where one is required.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// [sign] digits [separator digits] [e|E [sign] digits], blanks around allowed.
// Throws EConvertError for anything else and for values beyond a double.
double StrToFloat(std::string_view text);
double StrToFloatDef(std::string_view text, double fallback);

// [sign] digits within 32 bits, blanks around allowed; throws EConvertError.
std::int32_t StrToInt(std::string_view text);
std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback);

// General format with up to 15 significant digits: fixed notation while the
// integer part has at most 15 digits and the value is at least 0.00001,
// otherwise "1.5E-7" style; the system separator in both.
std::string FloatToStr(double value);

// To the nearest integer, halves to even. Throws EConvertError for values
// that no 64-bit integer holds.
std::int64_t RoundHalfEven(double value);
