/*
 * Reads the simulated modem's script line by line. A bracketed header selects or creates an entry,
 * "key = value" lines fill it through SetEntryKey, and before any header only "modems" is
 * accepted. Each fault throws with its line number, and LoadSimScript adds the path to the
 * message.
 */
#include "net/dialup/SimModemScript.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  // Example: "  a b \r" gives first 2 and last 4, so substr(2, 3) is "a b".
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

int ParseNumber(const std::string& text, int lineNo) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, value);
  // from_chars accepts a leading number alone, so the rest check rejects "20ms"; negatives are
  // refused, which leaves "never" as the only way to get -1.
  if (error != std::errc() || rest != end || value < 0) {
    throw std::runtime_error("line " + std::to_string(lineNo) + ": \"" + text +
                             "\" is not a number");
  }
  return value;
}

std::vector<std::string> SplitModems(const std::string& list) {
  std::vector<std::string> modems;
  std::stringstream in(list);
  std::string name;
  while (std::getline(in, name, ',')) {
    // Empty items, as from "A,,B" or a trailing comma, are dropped.
    if (!Trim(name).empty()) modems.push_back(Trim(name));
  }
  return modems;
}

void SetEntryKey(TSimEntry& entry, const std::string& key, const std::string& value, int lineNo) {
  if (key == "states") {
    // A repeated "states" line replaces the list; an empty value leaves no states, so the walk
    // goes straight to connected or to the failure.
    entry.States.clear();
    std::stringstream in(value);
    std::string state;
    while (in >> state) entry.States.push_back(ParseNumber(state, lineNo));
  } else if (key == "delay") {
    entry.DelayMs = ParseNumber(value, lineNo);
  } else if (key == "fail") {
    entry.FailError = ParseNumber(value, lineNo);
  } else if (key == "hang") {
    // Any value but "yes" turns Hang off.
    entry.Hang = value == "yes";
  } else if (key == "hangup") {
    entry.HangUpDelayMs = value == "never" ? -1 : ParseNumber(value, lineNo);
  } else if (key == "number") {
    entry.Number = value;
  } else if (key == "user") {
    entry.User = value;
  } else {
    throw std::runtime_error("line " + std::to_string(lineNo) + ": unknown key \"" + key + "\"");
  }
}

}  // namespace

TSimScript ParseSimScript(std::istream& in) {
  TSimScript script;
  TSimEntry* entry = nullptr;
  std::string line;
  for (int lineNo = 1; std::getline(in, line); ++lineNo) {
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || Trim(line.substr(1, line.size() - 2)).empty()) {
        throw std::runtime_error("line " + std::to_string(lineNo) + ": bad entry header");
      }
      // A repeated header reopens the same entry, so its later keys override the earlier ones.
      entry = &script.Entries[Trim(line.substr(1, line.size() - 2))];
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
      throw std::runtime_error("line " + std::to_string(lineNo) + ": expected key = value");
    }
    const std::string key = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    if (entry) {
      SetEntryKey(*entry, key, value, lineNo);
    } else if (key == "modems") {
      script.Modems = SplitModems(value);
    } else {
      throw std::runtime_error("line " + std::to_string(lineNo) + ": \"" + key +
                               "\" outside an entry");
    }
  }
  return script;
}

TSimScript LoadSimScript(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("dial-up script \"" + path + "\" cannot be read");
  try {
    return ParseSimScript(in);
  } catch (const std::runtime_error& fault) {
    throw std::runtime_error("dial-up script \"" + path + "\", " + fault.what());
  }
}
