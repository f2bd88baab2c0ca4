#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/Cp1251.h"
#include "support/ChildProcess.h"
#include "support/FileChecks.h"
#include "support/NoStationServices.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  TNoStationServices Isolation;
  std::unique_ptr<TChildProcess> Start() {
    return std::make_unique<TChildProcess>(
        ZELVAR_BINARY, std::vector<std::string>{},
        std::vector<std::string>{"ZELVAR_HOME=" + Dir.Path(), "QT_QPA_PLATFORM=offscreen"});
  }
  TTempDir Dir;
};

}  // namespace

TEST_F(ProgramTest, SecondStartEndsSilentlyAndLeavesTheFirstRunning) {
  auto first = Start();
  ASSERT_TRUE(WaitUntil([&] { return HeldByAnotherCopy(Dir.File("VrsZelvar.lock")); }));

  auto second = Start();
  EXPECT_EQ(second->WaitFor(10s), 0);
  EXPECT_TRUE(first->Running());

  first->Signal(SIGTERM);
  EXPECT_EQ(first->WaitFor(20s), 0);
}

TEST_F(ProgramTest, ShutdownSignalsRunTheWholeShutDownAndKeepWhatTheLogHeld) {
  Dir.Write("Log.txt", Utf8ToCp1251("* 01.01.2026 1:00:00 Начало работы.\r\nолд\r\n"));
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    auto program = Start();
    ASSERT_TRUE(WaitUntil([&] { return HeldByAnotherCopy(Dir.File("VrsZelvar.lock")); }));
    program->Signal(signal);
    ASSERT_EQ(program->WaitFor(20s), 0) << "signal " << signal;

    // Each run adds its start line, what the start found (no modem, no data
    // server here) and its end line, after what the file held.
    const auto lines = TextFileLines(Dir.File("Log.txt"));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1], "олд");
    const std::size_t run = lines.size() - 4;
    EXPECT_TRUE(lines[run].starts_with("* ") && EndsWith(lines[run], " Начало работы."))
        << lines[run];
    EXPECT_TRUE(EndsWith(lines[run + 1], " Нет модема. Передача по модему невозможна."));
    EXPECT_TRUE(EndsWith(lines[run + 2], " Сервер не подключен."));
    EXPECT_TRUE(lines.back().starts_with("* ") && EndsWith(lines.back(), " Завершение работы."))
        << lines.back();
  }
  EXPECT_EQ(TextFileLines(Dir.File("Log.txt")).size(), 2u + 3 * 4);
}

// A kill gives no chance to save: the lines written until then must already
// be in Log.txt, after those the file held.
TEST_F(ProgramTest, AKilledProgramLeavesEveryLineItWroteInLogTxt) {
  Dir.Write("Log.txt", Utf8ToCp1251("* 01.01.2026 1:00:00 Начало работы.\r\nолд\r\n"));
  auto program = Start();
  const auto startLogged = [&] {
    const auto lines = TextFileLines(Dir.File("Log.txt"));
    return !lines.empty() && EndsWith(lines.back(), " Сервер не подключен.");
  };
  ASSERT_TRUE(WaitUntil(startLogged)) << Dir.Read("Log.txt");
  program->Signal(SIGKILL);
  ASSERT_EQ(program->WaitFor(10s), -SIGKILL);

  const auto lines = TextFileLines(Dir.File("Log.txt"));
  ASSERT_EQ(lines.size(), 5u) << Dir.Read("Log.txt");
  EXPECT_EQ(lines[1], "олд");
  EXPECT_TRUE(EndsWith(lines[2], " Начало работы.")) << lines[2];
  EXPECT_TRUE(EndsWith(lines[3], " Нет модема. Передача по модему невозможна."));
}

// A monitoring system asks while the station's copy runs: the answer comes
// without a window and without the lock, and the running copy goes on.
TEST_F(ProgramTest, StatusIsPrintedBesideARunningCopyWithTheMonitoringExitCode) {
  Dir.Write("Zelvar.ini",
            "[TransferSet]\r\nRecieverCount=1\r\n[1Reciever]\r\nSend=1\r\nPathName=/srv/out/\r\n"
            "FileName=day.txt\r\nInterval=0:10:00\r\n");
  auto running = Start();
  ASSERT_TRUE(WaitUntil([&] { return HeldByAnotherCopy(Dir.File("VrsZelvar.lock")); }));

  const std::string command = "ZELVAR_HOME='" + Dir.Path() + "' '" + ZELVAR_BINARY + "' --status";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;  // never delivered yet
  EXPECT_NE(output.find("\n1\t/srv/out/day.txt\tне передавался\t-\t0\n"), std::string::npos)
      << output;
  EXPECT_TRUE(running->Running());

  running->Signal(SIGTERM);
  EXPECT_EQ(running->WaitFor(20s), 0);
}

// Started where no display can be reached, the program says so in both
// languages and ends with a code of its own, not with Qt's abort.
TEST_F(ProgramTest, WithoutADisplayItSaysSoAndEndsWithAnErrorCode) {
  const struct {
    const char* name;
    std::vector<std::string> environment;
  } cases[] = {
      {"no DISPLAY at all", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"}},
      {"a display nobody serves",
       {"-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", "DISPLAY=:1999"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.environment;
    args.insert(args.end(), {"ZELVAR_HOME=" + Dir.Path(), "/bin/sh", "-c", "exec \"$0\" 2>\"$1\"",
                             ZELVAR_BINARY, Dir.File("stderr")});
    TChildProcess program("/usr/bin/env", args);
    EXPECT_EQ(program.WaitFor(20s), 1);
    const std::string said = Dir.Read("stderr");
    EXPECT_NE(said.find("zelvar: нет дисплея для окна программы"), std::string::npos) << said;
    EXPECT_NE(said.find("zelvar: no display for the program's window"), std::string::npos) << said;
    EXPECT_NE(said.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
  }
}

namespace {

struct TStatusRun {
  int Code = -1;
  std::string Output;
  std::string Errors;
};

// The built program's "--status" with the given program folder, its stdout
// and stderr apart.
TStatusRun RunStatus(const std::string& home, const std::string& errorsFile) {
  const std::string command =
      "ZELVAR_HOME='" + home + "' '" + ZELVAR_BINARY + "' --status 2>'" + errorsFile + "'";
  TStatusRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.Output += buffer;
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) run.Code = WEXITSTATUS(status);
  std::ifstream errors(errorsFile, std::ios::binary);
  run.Errors.assign(std::istreambuf_iterator<char>(errors), {});
  return run;
}

}  // namespace

// A monitoring system pointed at the wrong folder hears UNKNOWN, and the
// folder is not made for it.
TEST_F(ProgramTest, StatusOfAMissingFolderIsUnknownAndCreatesNothing) {
  ASSERT_FALSE(std::filesystem::exists("/nonexistent"));
  const TStatusRun nonexistent = RunStatus("/nonexistent", Dir.File("errors"));
  EXPECT_EQ(nonexistent.Code, 3) << nonexistent.Output;
  EXPECT_EQ(nonexistent.Output, "ZELVAR UNKNOWN: нет папки программы /nonexistent/\n");
  EXPECT_EQ(nonexistent.Errors, "");
  EXPECT_FALSE(std::filesystem::exists("/nonexistent"));

  const std::string missing = Dir.File("station/zelvar");
  const TStatusRun nested = RunStatus(missing, Dir.File("errors"));
  EXPECT_EQ(nested.Code, 3) << nested.Output;
  EXPECT_EQ(nested.Errors, "");
  EXPECT_FALSE(std::filesystem::exists(Dir.File("station")));
  EXPECT_EQ(FilesIn(Dir.Path()), std::vector<std::string>{"errors"});
}
