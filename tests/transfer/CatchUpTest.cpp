/*
 * Tests that a delivery which fails is tried again after a pause. A copy receiver's output folder
 * is missing, and each test checks the log lines, the pending retry, the data builds and the
 * delivery record. The CatchUp fixture turns on file and error logging and moves the dispatcher
 * clock one second at a time, waiting for the worker after each tick. Failure() builds the four
 * lines each failed try writes. The FTP test drops the server and starts it again on the same
 * port.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "transfer/FtpDeliveryFixture.h"
#include "transfer/TransferFixture.h"

using namespace std::chrono_literals;

namespace {

// The transfer running with one copy receiver whose folder is missing.
class CatchUp : public TransferFixture {
 protected:
  void SetUp() override {
    TransferFixture::SetUp();
    // Without these two switches the log would hold none of the transfer and error lines that the
    // expectations compare.
    Options.ChkLogFiles = true;
    Options.ChkLogErrFiles = true;
  }

  // The clock moves second by second, and the worker ends what each tick
  // queued before the next.
  void Run(std::chrono::seconds span) {
    for (auto s = 0s; s < span; ++s) {
      Dispatcher.Advance(1s);
      // An ASSERT in this void helper returns only from Run, so the test goes on after a worker
      // timeout and fails on its later expectations.
      ASSERT_TRUE(WaitForWorker());
    }
  }

  // The lines of one failed copy to target (its folder missing), retried after
  // pause seconds.
  static std::vector<std::string> Failure(const std::string& target, int pause) {
    return {"  | Передача: " + target, "! | Ошибка при передаче: " + target,
            "! |   Причина: No such file or directory",
            "! | Повтор передачи через " + std::to_string(pause) + " с: " + target};
  }

  std::vector<std::string> AfterStart() {
    auto texts = LogTexts();
    // Drops the start line, so the log must hold at least that line.
    texts.erase(texts.begin());
    return texts;
  }

  int Attempts() {
    int attempts = 0;
    // Each try writes one such line, whether it fails or succeeds, so the count is the number of
    // tries.
    for (const auto& text : LogTexts()) attempts += text.starts_with("  | Передача: ") ? 1 : 0;
    return attempts;
  }
};

}  // namespace

TEST_F(CatchUp, ACopyIsTriedAgainAfterGrowingPausesAndArrivesOnceTheFolderIsBack) {
  Options.EdRetryPause = 15;
  Options.EdRetryPauseMax = 40;
  // The 23 h interval keeps any scheduled job out of the roughly 125 s run, so every try after the
  // first is a retry.
  AddReciever("day.dat", 23h);
  const std::string target = Dir.File("out/day.dat");
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  EXPECT_EQ(Transfer->RetryIn(1), 15);

  Run(14s);
  EXPECT_EQ(Attempts(), 1) << "tried again before the pause was over";
  // Tries fail at 15 s (next pause 30), 45 s (next 40, the cap) and 85 s (next 40); with the
  // folder back, the try at 125 s succeeds.
  Run(1s + 30s + 40s);
  std::filesystem::create_directories(Dir.File("out"));
  Run(40s);

  std::vector<std::string> expected;
  for (const int pause : {15, 30, 40, 40}) {
    const auto lines = Failure(target, pause);
    expected.insert(expected.end(), lines.begin(), lines.end());
  }
  expected.push_back("  | Передача: " + target);
  expected.push_back("  | Передано: " + target);
  EXPECT_EQ(AfterStart(), expected);
  // A retry sends the file of its interval again: no new data server request.
  EXPECT_EQ(Built, std::vector<int>{1});
  // "#1" is the first build; each retry resent that same file.
  EXPECT_EQ(Dir.Read("out/day.dat"), "data of 1 #1");
  EXPECT_EQ(Transfer->RetryIn(1), std::nullopt);

  // The record tells the last failure and that it is over; it outlives the
  // program in Status.ini.
  const TDeliveryRecord record = Transfer->DeliveryRecord(1);
  EXPECT_EQ(StateOf(record), EDeliveryState::Delivered);
  // A success resets the failure count but keeps the last failure's text and reason.
  EXPECT_EQ(record.Failures, 0);
  EXPECT_NE(record.LastSuccess, 0);
  EXPECT_GE(record.LastSuccess, record.LastFailure);
  EXPECT_EQ(record.FailureText, "Ошибка при передаче: " + target);
  EXPECT_EQ(record.FailureReason, "No such file or directory");
  // A fresh TDeliveryStatus reads Status.ini from disk, so these values are the ones that were
  // flushed.
  const TDeliveryRecord kept = TDeliveryStatus(Dir.Path()).Get(1, target);
  EXPECT_EQ(kept.LastSuccess, record.LastSuccess);
  EXPECT_EQ(kept.LastFailure, record.LastFailure);
  EXPECT_EQ(kept.FailureText, record.FailureText);
  EXPECT_EQ(kept.FailureReason, record.FailureReason);
}

TEST_F(CatchUp, TheNextScheduledFileReplacesTheRetryAndThePausesGoOnGrowing) {
  Options.EdRetryPause = 30;
  AddReciever("day.dat", 20s);
  const std::string target = Dir.File("out/day.dat");
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  // The tick at 20 s queues a new job in place of the retry due at 30 s; it fails, and its pause
  // grows to 60 instead of starting again at 30.
  Run(35s);

  std::vector<std::string> expected = Failure(target, 30);
  const auto second = Failure(target, 60);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(AfterStart(), expected);
  // Each scheduled job builds its receiver's data again, so receiver 1 is built twice.
  EXPECT_EQ(Built, (std::vector<int>{1, 1}));
  EXPECT_EQ(Transfer->DeliveryRecord(1).Failures, 2);
  EXPECT_EQ(StateOf(Transfer->DeliveryRecord(1)), EDeliveryState::Failing);
}

TEST_F(CatchUp, AStopEndsThePauseAndARestartBeginsTheRunOfPausesAgain) {
  AddReciever("day.dat", 23h);
  const std::string target = Dir.File("out/day.dat");
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  Run(15s);  // the retry fails too: the next pause is 30 s
  Transfer->SButSendClick(false);
  EXPECT_EQ(Transfer->RetryIn(1), std::nullopt);
  Dispatcher.Advance(60s);
  // Two tries happened: the first and the retry at 15 s; none happens during the stopped 60 s.
  EXPECT_EQ(Attempts(), 2) << "a retry ran while transfer was stopped";

  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  const auto texts = LogTexts();
  // The first try after the restart fails with the starting pause of 15 s, not the 30 s the stop
  // interrupted.
  EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()), Failure(target, 15));
}

TEST_F(CatchUp, WithTheCatchUpOffAFailedJobIsDroppedAsBefore) {
  Options.ChkRetry = false;
  AddReciever("day.dat", 23h);
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  Run(60s);
  EXPECT_EQ(AfterStart(),
            std::vector<std::string>({"  | Передача: " + Dir.File("out/day.dat"),
                                      "! | Ошибка при передаче: " + Dir.File("out/day.dat"),
                                      "! |   Причина: No such file or directory"}));
  EXPECT_EQ(Transfer->RetryIn(1), std::nullopt);
  EXPECT_EQ(Transfer->DeliveryRecord(1).Failures, 1);
}

// The FTP server goes away and comes back on its port: the upload is caught
// up after the pause, and the other receiver's copies go on meanwhile.
class CatchUpFtp : public FtpDeliveryFixture {};

TEST_F(CatchUpFtp, AnUploadArrivesOnceTheServerIsBack) {
  // The port is kept so that the new server listens where the receiver's URL still points.
  const int port = Server->Port();
  AddFtpReciever("day.dat", RealHost(), "zelvar", "secret", 23h);
  std::filesystem::create_directories(Dir.File("out"));
  AddReciever("copy.txt", 10s);
  Options.ChkLogFiles = true;
  Options.ChkLogErrFiles = true;
  Options.ChkLogFTPConnect = false;
  // With the server gone before the start, the first upload cannot connect.
  Server.reset();

  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  EXPECT_EQ(Transfer->RetryIn(1), 15);
  Server = std::make_unique<TFtpServerProcess>(Home.Path(),
                                               std::vector<std::string>{"zelvar:secret"}, port);
  for (int s = 0; s < 15; ++s) {
    Dispatcher.Advance(1s);
    ASSERT_TRUE(WaitForWorker());
  }

  EXPECT_EQ(Home.Read("day.dat"), "data of 1 #1");
  const auto lines = JobLines();
  const std::vector<std::string> upload = {
      "! | Связь не установлена ftp://127.0.0.1:" + std::to_string(port),
      "! | Ошибка при взаимодействии с сервером ftp://127.0.0.1:" + std::to_string(port),
      "! | Повтор передачи через 15 с: day.dat", "  | Передача: day.dat", "  | Передано: day.dat"};
  std::vector<std::string> uploadLines;
  // Receiver 2's copy.txt lines are interleaved in the log; filtering them out leaves only the
  // upload's lines in order.
  for (const auto& line : lines) {
    if (line.find("copy.txt") == std::string::npos) uploadLines.push_back(line);
  }
  EXPECT_EQ(uploadLines, upload);
  EXPECT_EQ(StateOf(Transfer->DeliveryRecord(1)), EDeliveryState::Delivered);
  EXPECT_EQ(StateOf(Transfer->DeliveryRecord(2)), EDeliveryState::Delivered);
}
