#pragma once

// The program's logic over a temporary program folder, with the substitute
// data server on a private bus: settings files written by the test, the
// server asked directly by the test for the values the files must hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ZelvarForm.h"
#include "data/AutoVak.h"
#include "data/VakInterface.h"
#include "platform/Cp1251.h"
#include "platform/DecimalSeparator.h"
#include "platform/NumberText.h"
#include "platform/TextLines.h"
#include "support/NoStationServices.h"
#include "support/PrivateBus.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"

// One receiver section of "Zelvar.ini": key -> value.
using TIniKeys = std::vector<std::pair<std::string, std::string>>;

class TStationFixture : public ::testing::Test {
 protected:
  void SetUp() override { SetDecimalSeparator(','); }

  // The bus, with vak-sim activatable unless withServer is false.
  void StartBus(bool withServer = true, std::vector<std::string> simFlags = {}) {
    simFlags.insert(simFlags.begin(), {"--decimal-separator", ","});
    std::optional<TVakSimService> vakSim;
    if (withServer) vakSim = TPrivateBus::VakSim(simFlags);
    Bus = std::make_unique<TPrivateBus>(vakSim);
  }

  // "Zelvar.ini" with the general keys and one section per receiver (an
  // interval of an hour unless given).
  void WriteSettings(const std::vector<TIniKeys>& recievers, const TIniKeys& general = {}) {
    std::string text = "[TransferSet]\r\nRecieverCount=" + std::to_string(recievers.size()) +
                       "\r\nAutoConnect=0\r\n";
    for (const auto& [key, value] : general) text += key + "=" + value + "\r\n";
    text += "[ConfigSDKU]\r\nNameSystem=Тест-система\r\nNameObject=СИКН №\r\n";
    for (std::size_t n = 0; n < recievers.size(); ++n) {
      text += "[" + std::to_string(n + 1) + "Reciever]\r\n";
      const auto interval = std::find_if(recievers[n].begin(), recievers[n].end(),
                                         [](const auto& key) { return key.first == "Interval"; });
      if (interval == recievers[n].end()) text += "Interval=1:00:00\r\n";
      for (const auto& [key, value] : recievers[n]) text += key + "=" + value + "\r\n";
    }
    Dir.Write("Zelvar.ini", Utf8ToCp1251(text));
  }

  void WriteIni(const std::string& name, const std::string& text) {
    Dir.Write(name, Utf8ToCp1251(text));
  }

  // The server's reply, asked over a link of the test's own.
  std::string Ask(const std::string& command) {
    if (!FProbe) FProbe = std::make_unique<TAutoVak>(Dispatcher);
    return FProbe->RequestData(command);
  }

  std::string Staged(int n, const std::string& name) const {
    return Dir.Read("Send/" + std::to_string(n) + "/" + name);
  }
  std::vector<std::string> StagedLines(int n, const std::string& name) const {
    return SplitLines(Cp1251ToUtf8(Staged(n, name)));
  }
  // Names in a staging folder, so a left-over temporary file shows.
  std::vector<std::string> StagedNames(int n) const {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(Dir.File("Send/" + std::to_string(n)))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  pid_t ServerPid() const { return Bus->OwnerPid(Vak::BusName); }

  TNoStationServices Isolation;  // no modem, no machine bus; first, so the bus below wins
  TTempDir Dir;
  TTestDispatcher Dispatcher;
  TScriptedMessages Messages;
  std::unique_ptr<TPrivateBus> Bus;
  TZelvarForm Form{Dispatcher, Messages, Dir.Path()};

 private:
  std::unique_ptr<TAutoVak> FProbe;
};

// The bytes of one value record as a binary file holds it: the value in its
// type's encoding, little-endian, then the status byte 0.
inline std::string Le(std::uint64_t value, int size) {
  std::string out;
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}
inline std::string ValueRecord(int type, double value) {
  std::string bytes;
  if (type >= 0 && type <= 2) {
    // The default rounding mode rounds halves to even.
    const auto integer = static_cast<std::int64_t>(std::nearbyint(value));
    bytes = Le(static_cast<std::uint64_t>(integer), type == 0 ? 1 : type == 1 ? 2 : 4);
  } else if (type == 3) {
    const float single = static_cast<float>(value);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &single, sizeof bits);
    bytes = Le(bits, 4);
  } else if (type == 4) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    bytes = Le(bits, 8);
  }
  return bytes + '\0';
}
inline std::string TimeRecord(const std::string& seconds) {
  return Le(static_cast<std::uint32_t>(std::stol(seconds)), 4) + '\0';
}
inline std::string Header(std::uint8_t snv, std::uint8_t seq, std::size_t length) {
  return std::string{static_cast<char>(snv), static_cast<char>(seq)} + Le(length, 2) +
         std::string(12, '\0');
}

// The address field of a register map line: "AAAA00,BBBB00,".
inline std::string AddressField(int start, int size) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X00,%04X00,", static_cast<unsigned>(start),
                static_cast<unsigned>(start + size));
  return text;
}

// Lines of a reply and the index of a block's key line.
inline std::optional<std::size_t> KeyLine(const std::vector<std::string>& lines,
                                          const std::string& key) {
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (lines[k] == key) return k;
  return std::nullopt;
}
