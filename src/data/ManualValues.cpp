/*
 * Turns manual lines into values for the binary file. ManualRecordOf parses and filters a line,
 * and ManualValue resolves its value to a number. Placeholders take the station pressures that
 * StationPressures picks from the "GetAllMgnData" reply, or the current time as a day count from
 * DayCount.
 */
#include "data/ManualValues.h"

#include <ctime>

#include "data/BinaryData.h"
#include "data/GetField.h"
#include "platform/AsciiCase.h"
#include "platform/NumberText.h"

namespace {

// A pressure of 0.5 MPa becomes 0.5 × 10.1972 = 5.0986 kgf/cm².
constexpr double kKgfPerMPa = 10.1972;

enum class TPressure { None, Inlet, Outlet, Diff };

struct TPlaceholder {
  const char* Text;
  TPressure Pressure;
  double Factor;
};

const TPlaceholder kPlaceholders[] = {
    {"<DateTime>", TPressure::None, 1},
    {"<Pвх, МПа>", TPressure::Inlet, 1},
    {"<Pвх, кгс/см2>", TPressure::Inlet, kKgfPerMPa},
    {"<Pвых, МПа>", TPressure::Outlet, 1},
    {"<Pвых, кгс/см2>", TPressure::Outlet, kKgfPerMPa},
    {"<DP, МПа>", TPressure::Diff, 1},
    {"<DP, кгс/см2>", TPressure::Diff, kKgfPerMPa},
};

const TPlaceholder* FindPlaceholder(std::string_view value) {
  for (const auto& placeholder : kPlaceholders) {
    // Only ASCII letters are matched ignoring case, so "<pвх, МПа>" matches while the Cyrillic
    // letters must match exactly.
    if (SameIgnoringAsciiCase(value, placeholder.Text)) return &placeholder;
  }
  return nullptr;
}

}  // namespace

TStationPressures StationPressures(const std::vector<std::string>& mgnLines) {
  for (std::size_t e = 0; e < mgnLines.size(); ++e) {
    if (!SameIgnoringAsciiCase(mgnLines[e], "EndMgnDataSum")) continue;
    // Below index 4 the search ends and all three pressures stay "0", even when three lines
    // precede the marker.
    if (e < 4) break;
    return {mgnLines[e - 3], mgnLines[e - 2], mgnLines[e - 1]};
  }
  return {};
}

std::optional<TManualRecord> ManualRecordOf(const std::string& line) {
  TManualRecord record{GetField(line, 0, ";"), 0, GetField(line, 2, ";"), GetField(line, 3, ";")};
  if (record.Value.empty()) return std::nullopt;
  // A value such as "abc" passes here and later turns into 0; only an unknown "<...>" is dropped.
  if (record.Value.front() == '<' && FindPlaceholder(record.Value) == nullptr) return std::nullopt;
  const auto type = TypeCodeOfName(GetField(line, 1, ";"));
  if (!type) return std::nullopt;
  record.TypeCode = *type;
  return record;
}

double ManualValue(const std::string& value, const TStationPressures& pressures,
                   const std::function<double()>& now) {
  const TPlaceholder* placeholder = FindPlaceholder(value);
  if (placeholder == nullptr) return StrToFloatDef(value, 0);
  switch (placeholder->Pressure) {
    case TPressure::None:
      // A supplied clock replaces the system time.
      return now ? now() : DayCount(std::chrono::system_clock::now());
    case TPressure::Inlet:
      return StrToFloat(pressures.Inlet) * placeholder->Factor;
    case TPressure::Outlet:
      return StrToFloat(pressures.Outlet) * placeholder->Factor;
    case TPressure::Diff:
      return StrToFloat(pressures.Diff) * placeholder->Factor;
  }
  return 0;
}

double DayCount(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const std::time_t seconds = system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  // The calendar date comes from the local time fields, so the day count follows the local day.
  // For example, 01.01.1900 at 12:00 gives 2.5.
  const sys_days date = year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday;
  const sys_days epoch = year{1899} / December / 30;
  const double fraction =
      (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
       static_cast<double>(duration_cast<milliseconds>(when.time_since_epoch()).count() % 1000) /
           1000.0) /
      86400.0;
  return static_cast<double>((date - epoch).count()) + fraction;
}
