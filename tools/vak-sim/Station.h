#pragma once

#include <string>

// The substitute station: four metering lines (1..4) and the metering system as
// a whole (code 0), with values that depend only on what is asked, so every
// run gives the same replies. Numbers are written with the given decimal
// separator; lines end with CR LF, the last one without.
class TStation {
 public:
  explicit TStation(char decimalSeparator) : FSeparator(decimalSeparator) {}

  // "GetRepData <code> <section> <record> <parameter>" or "GetAllMgnData".
  // Raises sdbus::Error for an unknown command or malformed arguments; a line,
  // section, record or parameter the station does not have gives "".
  std::string Answer(const std::string& command) const;

 private:
  std::string RepData(int code, int section, int record, int parameter) const;
  std::string AllMgnData() const;
  std::string Block(int code, int section, int record, int page) const;
  std::string Value(int code, int section, int record, int parameter) const;
  std::string Number(double value, int decimals) const;

  char FSeparator;
};
