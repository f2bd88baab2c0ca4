#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <thread>

#include "app/ZelvarForm.h"
#include "platform/Cp1251.h"
#include "platform/TestDispatcher.h"
#include "support/ChildProcess.h"
#include "support/FileChecks.h"
#include "support/NoStationServices.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace {

std::size_t IndexEndingWith(const std::vector<std::string>& lines, const std::string& tail) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].ends_with(tail)) return i;
  }
  return lines.size();
}

// A program folder whose one receiver copies Send/1/day.dat into out/ every
// second, with transfer started at launch and every delivery logged.
void WriteProgramFolder(const TTempDir& dir, const std::string& staged) {
  dir.Write("Zelvar.ini",
            Utf8ToCp1251("[TransferSet]\r\nRecieverCount=1\r\nAutoConnect=1\r\n"
                         "LogFiles=1\r\nYRMCon=0\r\n"
                         "[1Reciever]\r\nSend=1\r\nPathName=" +
                         dir.File("out/") + "\r\nFileName=day.dat\r\nInterval=0:00:01\r\n"));
  dir.Write("Send/1/day.dat", staged);
  std::filesystem::create_directories(dir.File("out"));
}

}  // namespace

// The worker is held inside its copy by another holder of the staging files,
// which lets go only once the close is waiting (the wait keeps the main
// thread's tasks running, and the release is one of them).
TEST(ShutDown, ClosingWhileACopyRunsWaitsForItThenSavesTheSettingsAndTheLog) {
  TNoStationServices isolation;
  TTempDir dir;
  WriteProgramFolder(dir, "today");
  TTestDispatcher dispatcher;
  TScriptedMessages messages;
  TZelvarForm form(dispatcher, messages, dir.Path());
  form.FormCreate();
  TTransfer& transfer = form.Transfer();

  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    std::lock_guard guard(transfer.FFileLock);
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  ASSERT_TRUE(WaitUntil([&] { return held.load(); }));
  dispatcher.Advance(std::chrono::seconds(1));  // the receiver falls due
  ASSERT_TRUE(WaitUntil([&] { return transfer.FSending.load(); }));
  bool releasedDuringClose = false;
  dispatcher.Post([&] {
    releasedDuringClose = true;
    release = true;
  });

  form.Options().LeftPos = 77;
  form.FormClose();
  holder.join();

  EXPECT_TRUE(releasedDuringClose);
  EXPECT_EQ(dir.Read("out/day.dat"), "today");
  EXPECT_NE(Cp1251ToUtf8(dir.Read("Zelvar.ini")).find("[Window]\r\nLeftPos=77\r\n"),
            std::string::npos);
  const auto lines = TextFileLines(dir.File("Log.txt"));
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("* ") && lines.back().ends_with(" Завершение работы."));
  const std::size_t done = IndexEndingWith(lines, " Передано: " + dir.File("out/day.dat"));
  EXPECT_LT(done, lines.size() - 1)
      << "the delivery's outcome is not in Log.txt before the end line";
  EXPECT_TRUE(transfer.Send.Terminated());
}

// The real program, started with transfer on, gets SIGTERM while it copies a
// large staged file: the copy is seen under way (its temporary file exists)
// when the signal is sent, and the program still ends with the whole file
// delivered and the outcome in Log.txt before the end line.
TEST(ShutDown, SigtermWhileTheProgramCopiesLetsTheCopyFinishAndSavesTheLog) {
  TNoStationServices isolation;
  TTempDir dir;
  const std::size_t size = 256u << 20;
  WriteProgramFolder(dir, std::string(size, 'z'));
  TChildProcess program(ZELVAR_BINARY, {},
                        {"ZELVAR_HOME=" + dir.Path(), "QT_QPA_PLATFORM=offscreen"});

  const auto copyUnderWay = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("out"))) {
      if (entry.path().filename().string().starts_with(".day.dat.part")) return true;
    }
    return false;
  };
  ASSERT_TRUE(WaitUntil(copyUnderWay, std::chrono::seconds(60)));
  program.Signal(SIGTERM);
  ASSERT_EQ(program.WaitFor(std::chrono::seconds(60)), 0);

  EXPECT_EQ(std::filesystem::file_size(dir.File("out/day.dat")), size);
  EXPECT_FALSE(copyUnderWay());
  const auto lines = TextFileLines(dir.File("Log.txt"));
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().ends_with(" Завершение работы.")) << lines.back();
  const std::size_t done = IndexEndingWith(lines, " Передано: " + dir.File("out/day.dat"));
  EXPECT_LT(done, lines.size() - 1);
  // The settings were saved on the way out.
  EXPECT_NE(Cp1251ToUtf8(dir.Read("Zelvar.ini")).find("[Window]"), std::string::npos);
}
