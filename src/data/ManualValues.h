#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The station pressures in MPa, as texts: the three lines above
// "EndMgnDataSum" of the "GetAllMgnData" reply, "0" when they are not there.
struct TStationPressures {
  std::string Inlet = "0";
  std::string Outlet = "0";
  std::string Diff = "0";
};
TStationPressures StationPressures(const std::vector<std::string>& mgnLines);

// A manual line that puts a value into a binary file. Both the file and its
// register map take their manual records from here, so they always agree.
struct TManualRecord {
  std::string Value;  // a number or a known placeholder
  int TypeCode = 0;
  std::string Name;
  std::string Comment;
};

// Nothing when the line writes nothing: an empty value, a type other than
// INT1 ... DBL8, or a "<...>" value that is no known placeholder.
std::optional<TManualRecord> ManualRecordOf(const std::string& line);

// A placeholder's value (its pressure text must be a number, else
// EConvertError); any other value as a number, 0 when it is none.
double ManualValue(const std::string& value, const TStationPressures& pressures,
                   const std::function<double()>& now);

// Local date and time as days since 30.12.1899, the time of day as the fraction.
double DayCount(std::chrono::system_clock::time_point when);
