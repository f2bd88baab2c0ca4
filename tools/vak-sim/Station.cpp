#include "Station.h"

#include <sdbus-c++/Error.h>

#include <charconv>
#include <cstdio>
#include <sstream>
#include <vector>

#include "data/VakInterface.h"

namespace {
constexpr int LineCount = 4;
constexpr int SectionCount = 6;
// Records kept per section: current, minute, two-hour, shift, daily, monthly.
constexpr int SectionRecords[SectionCount] = {1, 10, 12, 3, 10, 3};
// Operating time of one record in seconds; the current record covers the day so far.
constexpr int SectionSeconds[SectionCount] = {36000, 60, 7200, 43200, 86400, 2592000};
const char* SectionNames[SectionCount] = {"текущий", "минутный", "двухчасовой",
                                          "сменный", "суточный", "месячный"};
// Decimals of the parameters 0..9 in the reply.
constexpr int Decimals[10] = {2, 3, 2, 1, 1, 2, 3, 2, 2, 3};

// Parameters 0..9 of one metering line in one record.
std::vector<double> LineValues(int line, int section, int record) {
  const double temperature = 18.0 + 3.5 * line + 0.15 * record;      // °C
  const double pressure = 1.2 + 0.6 * line + 0.005 * record;         // MPa
  const double viscosity = 4.0 + 0.45 * line;                        // mm2/s
  const double density = 842.0 + 6.5 * line - 0.1 * record;          // kg/m3
  const double reducedDensity = density + 0.7 * (temperature - 15);  // kg/m3 at 15 °C
  const double volumeFlow = 80.0 + 30.0 * line + 0.5 * record;       // m3/h
  const double massFlow = volumeFlow * density / 1000;               // t/h
  // Totals grow from record to record, like a totaliser read at its end.
  const double volume = 50000.0 * line + volumeFlow * SectionSeconds[section] / 3600 * (record + 1);
  const double reducedVolume = volume * density / reducedDensity;
  const double mass = volume * density / 1000;  // t
  return {temperature, pressure, viscosity, density,       reducedDensity,
          volumeFlow,  massFlow, volume,    reducedVolume, mass};
}

// The metering system: averages of the states, sums of the flows and totals.
std::vector<double> SystemValues(int section, int record) {
  std::vector<double> sum(10, 0.0);
  for (int line = 1; line <= LineCount; ++line) {
    const std::vector<double> values = LineValues(line, section, record);
    for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += values[k];
  }
  for (std::size_t k : {0u, 1u, 2u, 3u, 4u}) sum[k] /= LineCount;
  return sum;
}

bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && !text.empty();
}

std::vector<std::string> Words(const std::string& command) {
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}
}  // namespace

std::string TStation::Answer(const std::string& command) const {
  const std::vector<std::string> words = Words(command);
  if (!words.empty() && words[0] == "GetAllMgnData") {
    if (words.size() != 1)
      throw sdbus::Error(Vak::BadArgumentsError, "GetAllMgnData takes no arguments");
    return AllMgnData();
  }
  if (!words.empty() && words[0] == "GetRepData") {
    int numbers[4] = {};
    bool valid = words.size() == 5;
    for (std::size_t k = 0; valid && k < 4; ++k) valid = ParseInt(words[k + 1], numbers[k]);
    if (!valid)
      throw sdbus::Error(Vak::BadArgumentsError,
                         "GetRepData expects four integers: line, section, record, parameter");
    return RepData(numbers[0], numbers[1], numbers[2], numbers[3]);
  }
  throw sdbus::Error(Vak::UnknownCommandError, "Unknown command: " + command);
}

std::string TStation::RepData(int code, int section, int record, int parameter) const {
  if (code < 0 || code > LineCount || section < 0 || section >= SectionCount) return "";
  const int records = SectionRecords[section];
  if (record < -1 || record >= records || parameter < -1 || parameter > 10) return "";
  if (record >= 0 && parameter >= 0) return Value(code, section, record, parameter);
  // Blocks are numbered by their place in the reply, whatever record they hold.
  std::string reply;
  const int first = record < 0 ? 0 : record;
  const int last = record < 0 ? records - 1 : record;
  for (int r = first; r <= last; ++r) {
    if (!reply.empty()) reply += "\r\n";
    reply += Block(code, section, r, r - first);
  }
  return reply;
}

std::string TStation::Block(int code, int section, int record, int page) const {
  std::string block = "RepData_Prbr" + std::to_string(code) + "_Razd" + std::to_string(section) +
                      "_Page" + std::to_string(page) + ":\r\n";
  block += code == 0 ? "СИКН\r\n" : "ИЛ " + std::to_string(code) + "\r\n";
  block += std::string("Раздел ") + SectionNames[section] + ", запись " + std::to_string(record);
  for (int parameter = 0; parameter <= 10; ++parameter)
    block += "\r\n" + Value(code, section, record, parameter);
  return block;
}

std::string TStation::Value(int code, int section, int record, int parameter) const {
  if (parameter == 10) return std::to_string(SectionSeconds[section]);
  const std::vector<double> values =
      code == 0 ? SystemValues(section, record) : LineValues(code, section, record);
  return Number(values[parameter], Decimals[parameter]);
}

std::string TStation::AllMgnData() const {
  // Per line: temperature, pressure, volume flow, density of the current record;
  // then the station's inlet, outlet and differential pressure in MPa.
  std::string reply;
  for (int line = 1; line <= LineCount; ++line) {
    const std::vector<double> values = LineValues(line, 0, 0);
    reply += "MgnData_Prbr" + std::to_string(line) + ":\r\n";
    for (int parameter : {0, 1, 5, 3})
      reply += Number(values[parameter], Decimals[parameter]) + "\r\n";
  }
  const double inlet = 4.25;
  const double outlet = 3.98;
  reply += "MgnDataSum:\r\n" + Number(inlet, 3) + "\r\n" + Number(outlet, 3) + "\r\n" +
           Number(inlet - outlet, 3) + "\r\nEndMgnDataSum";
  return reply;
}

std::string TStation::Number(double value, int decimals) const {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string result(text);
  for (char& c : result)
    if (c == '.') c = FSeparator;
  return result;
}
