#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <thread>

#include "data/AutoVak.h"
#include "e2e/Station.h"
#include "platform/Cp1251.h"
#include "support/FileChecks.h"
#include "support/TestDispatcher.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> Lines(const std::string& reply) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= reply.size()) {
    const std::size_t end = reply.find("\r\n", start);
    lines.push_back(reply.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

std::string StationText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return Utf8ToCp1251(text);
}

// What the data server answers now, asked as the program asks it.
std::string Ask(const std::string& command) {
  TTestDispatcher dispatcher;
  TAutoVak vak(dispatcher);
  return vak.RequestData(command);
}

bool AllDelivered(const TStation& station) {
  return fs::exists(station.TextFile()) && fs::exists(station.SdkuFile()) &&
         fs::exists(station.FtpFile());
}

// The log of the run: the old lines first, unchanged, then this run's lines,
// which begin with the start line and end with the end line.
std::vector<TLogLine> RunLog(const TStation& station) {
  const std::vector<std::string> all = TextFileLines(station.Home("Log.txt"));
  const auto& old = TStation::OldLogLines();
  EXPECT_GE(all.size(), old.size());
  EXPECT_TRUE(std::equal(old.begin(), old.end(), all.begin())) << "the old log lines are kept";
  std::vector<TLogLine> run = ParseLog({all.begin() + std::min(all.size(), old.size()), all.end()});
  for (const auto& line : run) EXPECT_FALSE(line.Prefix.empty()) << "malformed: " << line.Text;
  EXPECT_GE(run.size(), 2u);
  if (run.size() >= 2) {
    EXPECT_EQ(run.front().Prefix + run.front().Text, "* Начало работы.");
    EXPECT_EQ(run[run.size() - 2].Prefix + run[run.size() - 2].Text, "  Сервер отключен.");
    EXPECT_EQ(run.back().Prefix + run.back().Text, "* Завершение работы.");
  }
  return run;
}

std::size_t Count(const std::vector<TLogLine>& log, const std::string& line) {
  return static_cast<std::size_t>(std::count_if(
      log.begin(), log.end(), [&](const TLogLine& l) { return l.Prefix + l.Text == line; }));
}

// Index of the first line at or after from that is line; log.size() if none.
std::size_t Find(const std::vector<TLogLine>& log, const std::string& line, std::size_t from = 0) {
  for (std::size_t i = from; i < log.size(); ++i) {
    if (log[i].Prefix + log[i].Text == line) return i;
  }
  return log.size();
}

std::size_t FindStart(const std::vector<TLogLine>& log, const std::string& start,
                      std::size_t from = 0) {
  for (std::size_t i = from; i < log.size(); ++i) {
    if ((log[i].Prefix + log[i].Text).starts_with(start)) return i;
  }
  return log.size();
}

// The program saves its options and its window position on close and
// nothing else of the settings it was given changes.
void ExpectSettingsKept(const std::string& before, const std::string& after) {
  const auto was = TStation::IniSections(before);
  const auto is = TStation::IniSections(after);
  for (const auto& [section, keys] : was) {
    if (section == "Window") continue;
    for (const auto& [key, value] : keys) {
      const auto s = is.find(section);
      ASSERT_NE(s, is.end()) << section;
      const auto k = s->second.find(key);
      ASSERT_NE(k, s->second.end()) << section << "/" << key;
      EXPECT_EQ(k->second, value) << section << "/" << key;
    }
  }
  for (const auto& [section, keys] : is) {
    EXPECT_TRUE(section == "TransferSet" || section == "Window" || was.count(section))
        << "new section " << section;
    if (section != "TransferSet" && section != "Window" && was.count(section)) {
      EXPECT_EQ(keys.size(), was.at(section).size()) << section;
    }
  }
  EXPECT_TRUE(is.count("Window"));
}

float FloatAt(const std::string& data, std::size_t offset) {
  float value = 0;
  std::memcpy(&value, data.data() + offset, sizeof value);
  return value;
}

std::int32_t Int32At(const std::string& data, std::size_t offset) {
  std::int32_t value = 0;
  std::memcpy(&value, data.data() + offset, sizeof value);
  return value;
}

void ExpectDeliveredAsStaged(const TStation& station) {
  EXPECT_EQ(ReadFile(station.TextFile()), ReadFile(station.Staged(1, "сутки.txt")));
  EXPECT_EQ(ReadFile(station.SdkuFile()), ReadFile(station.Staged(2, "line1.dat")));
  EXPECT_EQ(ReadFile(station.FtpFile()), ReadFile(station.Staged(3, "FTP.dat")));
}

// The СДКУ file of line 1, two-hour record 0, all parameters as FLT4: the
// ten values of the server's block and its operating time, each with a
// status byte; the register map names each of them at its place.
void ExpectSdkuFileAndMap(const TStation& station) {
  const std::vector<std::string> block = Lines(Ask("GetRepData 1 2 0 -1"));
  ASSERT_GE(block.size(), 14u);
  ASSERT_EQ(block[0], "RepData_Prbr1_Razd2_Page0:");
  const std::string data = ReadFile(station.SdkuFile());
  ASSERT_EQ(data.size(), 16u + 11u * 5u);
  EXPECT_EQ(static_cast<unsigned char>(data[2]) | static_cast<unsigned char>(data[3]) << 8,
            static_cast<int>(data.size() - 16))
      << "data length in the header";
  for (std::size_t k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(FloatAt(data, 16 + 5 * k), std::stof(block[3 + k]));
    EXPECT_EQ(data[16 + 5 * k + 4], 0) << "status byte";
  }
  EXPECT_EQ(Int32At(data, 16 + 50), std::stoi(block[13]));

  std::vector<std::string> map;
  for (const auto& line : TextFileLines(station.Staged(2, "line1.res"))) {
    if (line.find(",FLT4,") != std::string::npos || line.find(",INT4,") != std::string::npos) {
      map.push_back(line);
    }
  }
  ASSERT_EQ(map.size(), 11u);
  for (std::size_t k = 0; k < map.size(); ++k) {
    SCOPED_TRACE(map[k]);
    EXPECT_NE(map[k].find(k < 10 ? ",FLT4," : ",INT4,"), std::string::npos);
    const std::size_t type = map[k].find(",", map[k].find(",") + 1);
    EXPECT_EQ(std::stoi(map[k].substr(type + 1, 4), nullptr, 16), static_cast<int>(5 * k))
        << "offset of the value in the data";
    EXPECT_NE(map[k].find("СИКН №:"), std::string::npos);
    EXPECT_NE(map[k].find("линия1 двухчасовые0"), std::string::npos);
  }
}

}  // namespace

TEST(StationRun, DeliversEveryReceiverOnScheduleAndLogsTheRunAtShutDown) {
  TStation station;
  const std::string settings = station.ZelvarIni();
  ASSERT_TRUE(WaitUntil([&] { return AllDelivered(station); }, 30s));
  // A few more intervals of every receiver.
  std::this_thread::sleep_for(5s);

  const auto second = station.StartProgram();
  EXPECT_EQ(second->WaitFor(20s), 0) << "a second copy ends silently";
  EXPECT_TRUE(station.Program().Running()) << "and leaves the first one running";

  station.Program().Signal(SIGTERM);
  ASSERT_EQ(station.Program().WaitFor(30s), 0);

  ExpectDeliveredAsStaged(station);
  EXPECT_EQ(ReadFile(station.TextFile()), [] {
    std::vector<std::string> lines = Lines(Ask("GetRepData 0 4 -1 -1"));
    lines.insert(lines.end(), {"Params", "12", "85", "EndParams"});
    return StationText(lines);
  }()) << "the daily report of the system with the manual parameters";
  EXPECT_EQ(ReadFile(station.FtpFile()), StationText(Lines(Ask("GetRepData 2 0 0 -1"))));
  ExpectSdkuFileAndMap(station);

  const std::vector<TLogLine> log = RunLog(station);
  EXPECT_EQ(Count(log, "* Начало работы."), 1u) << "the second copy wrote nothing";
  EXPECT_EQ(Count(log, "! Нет модема. Передача по модему невозможна."), 1u);
  EXPECT_LT(Find(log, "  Сервер подключен."), Find(log, "  Запуск передачи данных."));
  EXPECT_GE(Count(log, "  Передано: " + station.TextFile()), 3u);
  EXPECT_GE(Count(log, "  Передано: " + station.SdkuFile()), 2u);
  EXPECT_GE(Count(log, "  Передано: report.txt"), 3u);
  EXPECT_GE(Count(log, "  Установлена связь с ftp://" + station.FtpHost()), 3u);
  for (const auto& line : log) {
    EXPECT_TRUE(line.Prefix != "! " || line.Text == "Нет модема. Передача по модему невозможна.")
        << line.Text;
  }
  ExpectSettingsKept(settings, station.ZelvarIni());
}

TEST(StationRun, KeepsRunningThroughFaultsAndDeliversAgainOnceEachIsGone) {
  TStation station;
  const std::string settings = station.ZelvarIni();
  ASSERT_TRUE(WaitUntil([&] { return AllDelivered(station); }, 30s));

  // The FTP server goes away for a few uploads and comes back on its port.
  station.StopFtpServer();
  fs::remove(station.FtpFile());
  std::this_thread::sleep_for(3s);
  station.StartFtpServer();
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(station.FtpFile()); }, 20s));

  // The destination folder of the text file vanishes for a few copies.
  fs::remove_all(station.TextFolder());
  std::this_thread::sleep_for(3s);
  EXPECT_FALSE(fs::exists(station.TextFolder())) << "a destination folder is not made";
  fs::create_directories(station.TextFolder());
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(station.TextFile()); }, 20s));

  // The data server dies; the next request has the bus start a new one, and
  // freshly staged files come out again.
  const pid_t first = station.Bus().OwnerPid("ru.zelvar.Vak");
  ASSERT_GT(first, 0);
  ::kill(first, SIGKILL);
  EXPECT_TRUE(WaitUntil(
      [&] {
        const pid_t now = station.Bus().OwnerPid("ru.zelvar.Vak");
        return now != 0 && now != first;
      },
      20s));
  fs::remove(station.Staged(1, "сутки.txt"));
  fs::remove(station.TextFile());
  EXPECT_TRUE(WaitUntil(
      [&] { return fs::exists(station.Staged(1, "сутки.txt")) && fs::exists(station.TextFile()); },
      20s));

  ASSERT_TRUE(station.Program().Running()) << "the program kept running through every fault";
  station.Program().Signal(SIGTERM);
  ASSERT_EQ(station.Program().WaitFor(30s), 0);

  ExpectDeliveredAsStaged(station);
  const std::vector<TLogLine> log = RunLog(station);
  // Each failure is logged under its switch, and a delivery of the same file
  // follows it.
  struct TFault {
    std::string Failure;
    std::string Recovery;
  };
  const TFault faults[] = {
      {"! Связь не установлена ftp://" + station.FtpHost(), "  Передано: report.txt"},
      {"! Ошибка при передаче: " + station.TextFile(), "  Передано: " + station.TextFile()},
      {"! Ошибка сервера: The data server has stopped", "  Передано: " + station.TextFile()},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.Failure);
    const std::size_t failed = FindStart(log, fault.Failure);
    ASSERT_LT(failed, log.size());
    EXPECT_LT(Find(log, fault.Recovery, failed), log.size());
  }
  ExpectSettingsKept(settings, station.ZelvarIni());
}

// The FTP server is away for 40 s over the time the daily report falls due:
// the report is tried again with growing pauses and arrives once the server
// is back. A kill afterwards loses no line logged a second before it, and the
// receivers' states are on disk.
TEST(StationRun, CatchesUpAnOutageAndAKillKeepsTheLogAndTheStates) {
  TStation station(true);
  ASSERT_TRUE(WaitUntil([&] { return AllDelivered(station); }, 30s));
  station.StopFtpServer();
  std::this_thread::sleep_for(40s);
  EXPECT_FALSE(fs::exists(station.DailyFile()));
  station.StartFtpServer();
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(station.DailyFile()); }, 30s));
  std::this_thread::sleep_for(2s);

  station.Program().Signal(SIGKILL);
  ASSERT_EQ(station.Program().WaitFor(10s), -SIGKILL);
  const std::vector<TLogLine> log =
      ParseLog(TextFileLines(station.Home("Log.txt")));  // no end line after a kill
  const std::size_t failed = Find(log, "! Повтор передачи через 5 с: daily.txt");
  ASSERT_LT(failed, log.size());
  const std::size_t longer = Find(log, "! Повтор передачи через 10 с: daily.txt", failed);
  EXPECT_LT(longer, log.size());
  EXPECT_LT(Find(log, "  Передано: daily.txt", longer), log.size());

  const auto states = TStation::IniSections(ReadFile(station.Home("Status.ini")));
  ASSERT_TRUE(states.count("4Reciever"));
  const auto& daily = states.at("4Reciever");
  EXPECT_EQ(daily.at("Destination"), "ftp://" + station.FtpHost() + "/daily.txt");
  EXPECT_EQ(daily.at("Failures"), "0");
  EXPECT_NE(daily.at("LastSuccess"), "0");
  EXPECT_NE(daily.at("LastFailure"), "0");
}
