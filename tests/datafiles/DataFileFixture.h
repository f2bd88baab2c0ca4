#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/DataFileContext.h"
#include "data/DataFileWriter.h"
#include "platform/Cp1251.h"
#include "platform/DecimalSeparator.h"
#include "platform/NumberText.h"
#include "support/TempDir.h"

// One receiver, its run-time bytes, the manual list and catalogue, and a data
// server that answers from a table of command -> reply. A command the table
// does not hold fails as a lost server would.
class TDataFileFixture : public ::testing::Test {
 protected:
  void SetUp() override { SetDecimalSeparator('.'); }
  void TearDown() override { SetDecimalSeparator(','); }

  TDataFileContext Context() {
    return TDataFileContext{
        .AppPath = Dir.Path(),
        .N = 3,
        .Reciever = Rec,
        .SNV = SNV,
        .FileSeq = FileSeq,
        .LBHnd = Manual,
        .FFileTypeDefs = TypeDefs,
        .FBaseFileTypes = 2,
        .FSDKUSystem = "SYS",
        .FSDKUObject = "СИКН №",
        .FFileLock = FileLock,
        .ServerConnected = true,
        .Request =
            [this](const std::string& command) {
              Requests.push_back(command);
              const auto reply = Replies.find(command);
              if (reply == Replies.end()) throw std::runtime_error("no reply to " + command);
              return reply->second;
            },
        .LogError = [this](const std::string& text) { Logged.push_back(text); },
        .Now = [] { return 45000.75; },
    };
  }

  std::string Staged(const std::string& name) const { return Dir.Read("Send/3/" + name); }

  // Names in the staging folder, so a left-over temporary file shows.
  std::vector<std::string> StagedNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir.File("Send/3"))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TTempDir Dir;
  TRecieverRec Rec;
  std::uint8_t SNV = 7;
  std::uint8_t FileSeq = 0;
  std::vector<std::string> Manual;
  std::vector<std::vector<std::string>> TypeDefs;
  std::mutex FileLock;
  std::map<std::string, std::string> Replies;
  std::vector<std::string> Requests;
  std::vector<std::string> Logged;
  TDataFileWriter Writer;
};

// Little-endian bytes of an unsigned value, and the bytes of a double.
inline std::string Le(std::uint64_t value, int size) {
  std::string out;
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}
inline std::string DoubleBytes(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return Le(bits, 8);
}

// The 16-byte header.
inline std::string Header(std::uint8_t snv, std::uint8_t seq, std::uint16_t length) {
  return std::string{static_cast<char>(snv), static_cast<char>(seq)} + Le(length, 2) +
         std::string(12, '\0');
}

// Lines as a cp1251 CR LF file holds them.
inline std::string CrLfFile(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += Utf8ToCp1251(line) + "\r\n";
  return out;
}
