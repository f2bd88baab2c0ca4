#include <gtest/gtest.h>
#include <sys/stat.h>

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
