#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/Cp1251.h"
#include "support/TempDir.h"
#include "transfer/DeliveryStatus.h"
#include "transfer/TransferFixture.h"

using namespace std::chrono_literals;

namespace {

void Put(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace

TEST(DeliveryStatus, RecordsSurviveAReloadAndBelongToTheirDestination) {
  TTempDir dir;
  std::string error;
  {
    TDeliveryStatus status(dir.Path());
    status.RecordFailure(2, "ftp://host/a.dat", 100, " Связь не установлена\r\nftp://host");
    status.RecordFailure(2, "ftp://host/a.dat", 160, " Ошибка при передаче: a.dat");
    status.RecordSuccess(7, "/mnt/x y/b.txt ", 200);
    ASSERT_TRUE(status.Flush(error)) << error;
  }
  const TDeliveryStatus reloaded(dir.Path());
  const TDeliveryRecord failing = reloaded.Get(2, "ftp://host/a.dat");
  EXPECT_EQ(failing.Failures, 2);
  EXPECT_EQ(failing.LastFailure, 160);
  EXPECT_EQ(failing.LastSuccess, 0);
  EXPECT_EQ(failing.FailureText, "Ошибка при передаче: a.dat");
  EXPECT_EQ(StateOf(failing), EDeliveryState::Failing);
  // Blanks and all, the destination is the settings' own text.
  EXPECT_EQ(StateOf(reloaded.Get(7, "/mnt/x y/b.txt ")), EDeliveryState::Delivered);
  // A receiver sent elsewhere since has no record yet.
  EXPECT_EQ(StateOf(reloaded.Get(7, "/mnt/x y/c.txt")), EDeliveryState::NotYet);
  EXPECT_EQ(StateOf(reloaded.Get(3, "")), EDeliveryState::NotYet);
  // The file is the station's code page, one line per key.
  const std::string text = Cp1251ToUtf8(dir.Read("Status.ini"));
  EXPECT_NE(text.find("[2Reciever]\r\nDestination=ftp://host/a.dat\r\n"), std::string::npos)
      << text;
}

// What may be found where Status.ini belongs: the start neither fails nor
// hangs, and a file the program may replace gets sound records.
TEST(DeliveryStatus, ABrokenOrForeignFileNeitherStopsNorHangsTheStart) {
  struct TCase {
    const char* Name;
    std::function<void(const std::string& path)> Make;
    bool Writable;
  };
  const TCase cases[] = {
      {"missing", [](const std::string&) {}, true},
      {"empty", [](const std::string& path) { Put(path, ""); }, true},
      {"garbage",
       [](const std::string& path) {
         Put(path, std::string("\0\xff[1Reciever\nFailures=x\n[0Reciever]\n=\n", 37));
       },
       true},
      {"read-only",
       [](const std::string& path) {
         Put(path, "[1Reciever]\r\nDestination=/x/a\r\nLastSuccess=5\r\n");
         ::chmod(path.c_str(), 0444);
       },
       false},
      {"FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0644); }, false},
      {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string path = dir.File("Status.ini");
    c.Make(path);
    TDeliveryStatus status(dir.Path());
    std::string error;
    status.RecordSuccess(1, "/x/a", 50);
    EXPECT_EQ(status.Flush(error), c.Writable) << error;
    EXPECT_EQ(status.Get(1, "/x/a").LastSuccess, 50);  // kept in memory all the same
    if (c.Writable) {
      EXPECT_EQ(TDeliveryStatus(dir.Path()).Get(1, "/x/a").LastSuccess, 50);
      EXPECT_TRUE(status.Flush(error));  // nothing new: nothing written
    } else {
      EXPECT_FALSE(error.empty());
      EXPECT_FALSE(status.Flush(error)) << "the records are written again at the next flush";
    }
  }
}

// Status.ini that cannot be written is said once in the log, whatever the
// number of deliveries.
TEST_F(TransferFixture, AStatusFileThatCannotBeWrittenIsToldOnce) {
  Dir.Write("Status.ini", "");
  ::chmod(Dir.File("Status.ini").c_str(), 0444);
  std::filesystem::create_directories(Dir.File("out"));
  AddReciever("a.txt", 1s);
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  Dispatcher.Advance(1s);
  ASSERT_TRUE(WaitForWorker());
  EXPECT_EQ(Dir.Read("out/a.txt"), "data of 1 #2");
  int told = 0;
  for (const auto& text : LogTexts()) {
    if (text == "! | Не удалось записать Status.ini: файл только для чтения") ++told;
  }
  EXPECT_EQ(told, 1) << ::testing::PrintToString(LogTexts());
  EXPECT_EQ(Dir.Read("Status.ini"), "");
}

namespace {

// A record as Status.ini holds it.
std::string StatusRecord(int n, const std::string& destination, std::time_t success) {
  return "[" + std::to_string(n) + "Reciever]\r\nDestination=" + destination +
         "\r\nLastSuccess=" + std::to_string(success) +
         "\r\nLastFailure=0\r\nFailures=0\r\nFailureText=\r\n";
}

// Receiver 1's real record amid those of receivers the settings do not have.
std::string BloatedStatus(int unknown) {
  std::string text = StatusRecord(1, "/x/a", 100);
  for (int n = 2; n < 2 + unknown; ++n) text += StatusRecord(n * 7, "/gone/r.txt", 50);
  return text;
}

}  // namespace

// Status.ini keeps only the records of the receivers the settings have, for
// the destinations they have now: the others go at the next write, whether
// the receivers were told before the file was read or after.
TEST(DeliveryStatus, OnlyTheRecordsOfTheSettingsRecieversAreKept) {
  struct TCase {
    const char* Name;
    bool ToldBeforeTheRead;
  };
  for (const TCase c : {TCase{"told before the read", true}, TCase{"told after", false}}) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    Put(dir.File("Status.ini"),
        BloatedStatus(2000) + StatusRecord(2, "/old/b.txt", 70) + StatusRecord(3, "/x/c", 80));
    const TKeptRecords kept = {{1, "/x/a"}, {2, "/new/b.txt"}, {3, "/x/c"}};
    TDeliveryStatus status(dir.Path());
    if (c.ToldBeforeTheRead) {
      status.KeepOnly(kept);
    } else {
      EXPECT_EQ(status.Get(14, "/gone/r.txt").LastSuccess, 50);  // read, all of it
      status.KeepOnly(kept);
      EXPECT_EQ(status.Get(14, "/gone/r.txt").LastSuccess, 0);
    }
    EXPECT_EQ(status.Get(1, "/x/a").LastSuccess, 100);
    EXPECT_EQ(status.Get(3, "/x/c").LastSuccess, 80);
    EXPECT_EQ(status.Get(2, "/old/b.txt").LastSuccess, 0);  // sent elsewhere since

    // The dropped records go at the next flush, with or without an outcome.
    std::string error;
    ASSERT_TRUE(status.Flush(error)) << error;
    const std::string text = dir.Read("Status.ini");
    EXPECT_NE(text.find("[1Reciever]\r\nDestination=/x/a\r\nLastSuccess=100\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[3Reciever]\r\nDestination=/x/c\r\nLastSuccess=80\r\n"), std::string::npos)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), 2) << text;
    status.RecordSuccess(2, "/new/b.txt", 200);
    ASSERT_TRUE(status.Flush(error)) << error;
    EXPECT_EQ(TDeliveryStatus(dir.Path(), kept).Get(2, "/new/b.txt").LastSuccess, 200);
    EXPECT_EQ(TDeliveryStatus(dir.Path(), kept).Get(1, "/x/a").LastSuccess, 100);
  }
}

// A file with nothing to drop is not written again for the telling.
TEST(DeliveryStatus, KeepingWhatTheFileHoldsWritesNothing) {
  TTempDir dir;
  const std::string content = StatusRecord(1, "/x/a", 100);
  Put(dir.File("Status.ini"), content);
  ::chmod(dir.File("Status.ini").c_str(), 0444);  // a write would fail
  TDeliveryStatus status(dir.Path(), {{1, "/x/a"}, {2, "/x/b"}});
  EXPECT_EQ(status.Get(1, "/x/a").LastSuccess, 100);
  std::string error;
  EXPECT_TRUE(status.Flush(error)) << error;
  EXPECT_EQ(dir.Read("Status.ini"), content);
}

// Why the file gave no records, for a reader that must tell "cannot read"
// from "nothing recorded yet".
TEST(DeliveryStatus, ReadErrorTellsAFileThatCouldNotBeRead) {
  TTempDir dir;
  EXPECT_FALSE(TDeliveryStatus(dir.Path()).ReadError()) << "no file is no error";
  Put(dir.File("Status.ini"), StatusRecord(1, "/x/a", 100));
  EXPECT_FALSE(TDeliveryStatus(dir.Path()).ReadError());
  ::truncate(dir.File("Status.ini").c_str(), TDeliveryStatus::kMaxFileSize + 1);
  EXPECT_EQ(TDeliveryStatus(dir.Path()).ReadError(), std::errc::file_too_large);
  std::filesystem::remove(dir.File("Status.ini"));
  std::filesystem::create_directory(dir.File("Status.ini"));
  EXPECT_EQ(TDeliveryStatus(dir.Path()).ReadError(), std::errc::is_a_directory);
}

// The transfer keeps the records of its receivers once told of them: a file
// bloated with unknown receivers shrinks at the first write, and receiver
// 1's record survives.
TEST_F(TransferFixture, StatusIniShrinksToTheRecordsOfTheRecievers) {
  std::filesystem::create_directories(Dir.File("out"));
  AddReciever("a.txt", 1h);
  AddReciever("b.txt", 1h).SendEnabled = false;
  Dir.Write("Status.ini", StatusRecord(2, Dir.File("out/b.txt"), 100) + BloatedStatus(3000));
  const auto bloated = std::filesystem::file_size(Dir.File("Status.ini"));
  Transfer->KeepRecordsOfRecievers();

  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  EXPECT_EQ(Dir.Read("out/a.txt"), "data of 1 #1");
  EXPECT_LT(std::filesystem::file_size(Dir.File("Status.ini")), bloated / 100);
  const TDeliveryStatus reloaded(Dir.Path());
  EXPECT_GT(reloaded.Get(1, Dir.File("out/a.txt")).LastSuccess, 100);
  EXPECT_EQ(reloaded.Get(2, Dir.File("out/b.txt")).LastSuccess, 100);
  EXPECT_EQ(reloaded.Get(14, "/gone/r.txt").LastSuccess, 0);
}
