#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <thread>

#include "app/ZelvarForm.h"
#include "platform/Cp1251.h"
#include "support/ChildProcess.h"
#include "support/FileChecks.h"
#include "support/NoStationServices.h"
#include "support/ScriptedFtpServer.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"
#include "support/TransferProbe.h"
#include "support/WaitUntil.h"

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

// A program folder whose one receiver uploads day.dat to host every second,
// with transfer started at launch, no FTP time limit and every line logged.
void WriteUploadFolder(const TTempDir& dir, const std::string& host) {
  dir.Write("Zelvar.ini",
            Utf8ToCp1251("[TransferSet]\r\nRecieverCount=1\r\nAutoConnect=1\r\n"
                         "LogFiles=1\r\nLogErrFiles=1\r\nLogFTPConnect=1\r\nLogFTPErr=1\r\n"
                         "ChkFTPTimeOut=1\r\nYRMCon=0\r\n"
                         "[1Reciever]\r\nSend=1\r\nFileName=day.dat\r\nInterval=0:00:01\r\n"
                         "FTPEnabled=1\r\nFTPHost=" +
                         host + "\r\nFTPUser=zelvar\r\nFTPP=secret\r\n"));
  dir.Write("Send/1/FTP.dat", "today");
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
    std::lock_guard guard(transfer.StagingLock());
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  ASSERT_TRUE(WaitUntil([&] { return held.load(); }));
  dispatcher.Advance(std::chrono::seconds(1));  // the receiver falls due
  ASSERT_TRUE(WaitUntil([&] { return TTransferProbe(transfer).FSending.load(); }));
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
  EXPECT_TRUE(TTransferProbe(transfer).Send.Terminated());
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
      if (entry.path().filename().string().starts_with(".day.dat.")) return true;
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

// The server takes the connection and never greets, and there is no FTP time
// limit: the worker would wait for the greeting for ever. The close cuts the
// log-in short and waits for the worker to end, so the job's last line is in
// Log.txt before the end line. A log-in cut short is no transfer: the
// connection's failure is logged with why. The close runs on a thread of its own (pumping
// the dispatcher as the main thread would) only so that a close that hangs
// fails the test instead of hanging it.
TEST(ShutDown, ClosingWhileAnUploadWaitsForTheGreetingCutsTheLogInShort) {
  TNoStationServices isolation;
  TTempDir dir;
  TTestDispatcher dispatcher;
  TScriptedMessages messages;
  TZelvarForm form(dispatcher, messages, dir.Path());
  // Declared after the form, so destroyed first: a worker still waiting on
  // it is let go before the form joins the worker.
  auto server = std::make_unique<TScriptedFtpServer>(
      std::vector{FtpScript::SilentAfter(FtpScript::kConnect)});
  const std::string host = "127.0.0.1:" + std::to_string(server->Port());
  WriteUploadFolder(dir, host);
  form.FormCreate();
  TTransfer& transfer = form.Transfer();

  dispatcher.Advance(std::chrono::seconds(1));  // the receiver falls due
  ASSERT_TRUE(WaitUntil([&] { return server->Accepted(); }, &dispatcher));
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    form.FormClose();
    closed = true;
  });
  const bool closeReturned = WaitUntil([&] { return closed.load(); });
  if (!closeReturned) server.reset();  // lets a stuck worker, and so the close, go
  closer.join();
  ASSERT_TRUE(closeReturned) << "the close hangs on the silent server";

  EXPECT_TRUE(TTransferProbe(transfer).Send.Finished());
  const auto lines = TextFileLines(dir.File("Log.txt"));
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("* ") && lines.back().ends_with(" Завершение работы."));
  // However the log-in was cut short, the job ends with this line.
  const std::size_t jobEnd =
      IndexEndingWith(lines, " Ошибка при взаимодействии с сервером ftp://" + host);
  std::string log;
  for (const std::string& line : lines) log += line + "\n";
  EXPECT_LT(jobEnd, lines.size() - 1)
      << "the job's last line is not in Log.txt before the end line:\n"
      << log;
  const std::size_t refused = IndexEndingWith(lines, " Связь не установлена ftp://" + host);
  ASSERT_LT(refused + 1, jobEnd) << log;
  EXPECT_TRUE(lines[refused + 1].ends_with("   Причина: прервано при завершении работы")) << log;
  EXPECT_EQ(log.find(" Передача: "), std::string::npos) << log;
}
