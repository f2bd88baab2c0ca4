#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/Cp1251.h"
#include "support/ChildProcess.h"
#include "support/FileChecks.h"
#include "support/NoStationServices.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;

namespace {

// Has the program come up as far as its shut-down signal watcher (its
// signalfd is open)? From then on a shut-down signal marks it closing at once.
bool WatchesSignals(int pid) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(entry.path(), linkError) == "anon_inode:[signalfd]") {
      return true;
    }
  }
  return false;
}

// The program comes up and stays: false at once when it ends instead.
bool ComesUp(TChildProcess& program) {
  WaitUntil([&] { return !program.Running() || WatchesSignals(program.Pid()); });
  return program.Running() && WatchesSignals(program.Pid());
}

// Sets an environment variable for the programs the test starts, and puts
// the old value back at the end.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const std::string& value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~TScopedEnv() {
    if (FOld) {
      ::setenv(FName, FOld->c_str(), 1);
    } else {
      ::unsetenv(FName);
    }
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

class ProgramCloseTest : public ::testing::Test {
 protected:
  // The program, or a wrapper that ends by running the program named last in
  // its arguments.
  std::unique_ptr<TChildProcess> Start(const std::vector<std::string>& wrapper = {}) {
    std::vector<std::string> command = wrapper;
    command.push_back(ZELVAR_BINARY);
    return std::make_unique<TChildProcess>(
        command.front(), std::vector<std::string>(command.begin() + 1, command.end()),
        std::vector<std::string>{"ZELVAR_HOME=" + Dir.Path(), "QT_QPA_PLATFORM=offscreen"});
  }

  // The simulated modem of the programs started from now on.
  void UseModem(const std::string& script) {
    Scripts.Write("modem.sim", script);
    FDialup.emplace("ZELVAR_DIALUP", "sim:" + Scripts.File("modem.sim"));
  }

  // Receivers copying into out/ every second through the entry, transfer
  // started at launch, redials at once, every connection line logged.
  void WriteDialFolder(const std::string& entry, int recievers) {
    std::string ini =
        "[TransferSet]\r\nRecieverCount=" + std::to_string(recievers) +
        "\r\nAutoConnect=1\r\nYRMCon=0\r\nAutoDial=1\r\nAutoDialCount=3\r\nPauseCount=1\r\n"
        "LogConnect=1\r\nLogErrConnect=1\r\nLogFiles=1\r\nLogErrFiles=1\r\n";
    for (int n = 1; n <= recievers; ++n) {
      ini += "[" + std::to_string(n) + "Reciever]\r\nSend=1\r\nPathName=" + Dir.File("out/") +
             "\r\nFileName=r" + std::to_string(n) +
             ".txt\r\nInterval=0:00:01\r\nEntryName=" + entry + "\r\n";
    }
    Dir.Write("Zelvar.ini", Utf8ToCp1251(ini));
    std::filesystem::create_directories(Dir.File("out"));
  }

  bool Logged(const std::string& tail) {
    const auto lines = TextFileLines(Dir.File("Log.txt"));
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return EndsWith(line, tail); });
  }

  TNoStationServices Isolation;
  TTempDir Scripts;
  TTempDir Dir;
  std::optional<TScopedEnv> FDialup;
};

const char* const kDialStart = " Установка соединения с \"NoAnswer\".";
const char* const kCloseWaits =
    " Завершение работы: ожидание окончания набора номера, не более 5 с.";

}  // namespace

// Three receivers behind an entry whose dials fail after about 40 s, redialled
// at once: SIGTERM during the first dial ends the program within the grace
// (the bound only proves that it does not hang), the log says the close
// waited for the dial, and no dial starts after it.
TEST_F(ProgramCloseTest, SigtermDuringFailingDialsEndsTheProgramAndStartsNoDial) {
  UseModem("modems = Sim modem\n[NoAnswer]\nstates = 0 2\ndelay = 13000\nfail = 678\n");
  WriteDialFolder("NoAnswer", 3);
  auto program = Start();
  ASSERT_TRUE(ComesUp(*program));
  ASSERT_TRUE(WaitUntil([&] { return Logged(kDialStart); })) << Dir.Read("Log.txt");
  program->Signal(SIGTERM);
  ASSERT_EQ(program->WaitFor(15s), 0) << "the close waits for the modem";

  const auto lines = TextFileLines(Dir.File("Log.txt"));
  const auto waits = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return EndsWith(line, kCloseWaits);
  });
  ASSERT_NE(waits, lines.end()) << Dir.Read("Log.txt");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return EndsWith(line, kDialStart); }),
            1);
  for (auto line = waits; line != lines.end(); ++line) {
    EXPECT_FALSE(EndsWith(*line, kDialStart)) << "a dial began after the close request";
  }
  EXPECT_TRUE(std::any_of(waits, lines.end(), [](const std::string& line) {
    return line.starts_with("! ") && EndsWith(line, " Завершение работы: набор номера прерван.");
  }));
  EXPECT_TRUE(lines.back().starts_with("* ") && EndsWith(lines.back(), " Завершение работы."))
      << lines.back();
}

// A copy started a moment after SIGTERM to the running one finds the lock
// held by a copy that is closing: it waits for it and then runs. Whichever
// the moment, exactly one copy runs in the end. The last row's close waits
// for a dial that never ends, so the start surely meets the closing copy.
TEST_F(ProgramCloseTest, AStartDuringTheCloseOfTheRunningCopyRunsOnceItHasEnded) {
  const struct {
    int DelayMs;
    bool Dialling;  // the running copy's close waits for a dial
  } cases[] = {{0, false}, {20, false}, {40, false}, {80, false}, {40, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.DelayMs) + " ms after SIGTERM" +
                 (c.Dialling ? ", the close waiting for a dial" : ""));
    if (c.Dialling) {
      UseModem("modems = Sim modem\n[NoAnswer]\nhang = yes\n");
      WriteDialFolder("NoAnswer", 1);
    }
    auto first = Start();
    ASSERT_TRUE(ComesUp(*first));
    if (c.Dialling) {
      ASSERT_TRUE(WaitUntil([&] { return Logged(kDialStart); }));
    }
    first->Signal(SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(c.DelayMs));
    auto second = Start();

    EXPECT_EQ(first->WaitFor(20s), 0);
    ASSERT_TRUE(ComesUp(*second)) << "the start during the close did not run";
    EXPECT_TRUE(HeldByAnotherCopy(Dir.File("VrsZelvar.lock")));
    second->Signal(SIGTERM);
    EXPECT_EQ(second->WaitFor(20s), 0);
  }
}

// A program folder that cannot hold the lock keeps it in the user's runtime
// folder, named after the folder: of two starts there, one runs. The folder is
// made read-only by a read-only bind mount in a mount namespace of the
// program's own where the test runs as root (root writes into any folder
// whatever its mode), else by its mode.
TEST_F(ProgramCloseTest, OfTwoStartsInAReadOnlyFolderOneRuns) {
  TTempDir runtime;
  const TScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.Path());
  std::vector<std::string> readOnly;
  if (::geteuid() == 0) {
    readOnly = {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                "mount --bind \"$ZELVAR_HOME\" \"$ZELVAR_HOME\" && "
                "mount -o remount,ro,bind \"$ZELVAR_HOME\" && exec \"$0\""};
  } else {
    ::chmod(Dir.Path().c_str(), 0555);
  }
  // The folder writable again at the end, however the test ends, for its removal.
  const std::unique_ptr<const TTempDir, void (*)(const TTempDir*)> writableAgain(
      &Dir, [](const TTempDir* dir) { ::chmod(dir->Path().c_str(), 0755); });

  auto first = Start(readOnly);
  ASSERT_TRUE(ComesUp(*first));
  const auto files = FilesIn(runtime.Path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].starts_with("zelvar-") && EndsWith(files[0], ".lock")) << files[0];
  EXPECT_TRUE(HeldByAnotherCopy(runtime.File(files[0])));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("VrsZelvar.lock")));

  auto second = Start(readOnly);
  EXPECT_EQ(second->WaitFor(10s), 0);
  EXPECT_TRUE(first->Running());
  first->Signal(SIGTERM);
  EXPECT_EQ(first->WaitFor(20s), 0);
}
