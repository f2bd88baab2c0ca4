// The store keeps a file's parse between operations; a reader must still see
// every change made to the file by anyone, at once, as if it read it anew.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "config/IniCtrl.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

class IniParseKeepingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir.Write("Zelvar.ini", "[TransferSet]\r\nRecieverCount=10\r\nAutoDial=0\r\n");
  }

  // Changes the file in place, as an editor that does not replace it would:
  // the same inode, the same size.
  void PlainWrite(const std::string& content) const {
    const int fd = ::open(Dir.File("Zelvar.ini").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, content.data(), content.size(), 0),
              static_cast<ssize_t>(content.size()));
    ::close(fd);
  }

  TTempDir Dir;
  TIniCtrl Reader{Dir.Path(), "zelvar"};
};

TEST_F(IniParseKeepingTest, ASecondStoreOnTheSameFileIsSeenAtTheNextRead) {
  TIniCtrl other(Dir.Path(), "zelvar");
  for (int round = 0; round < 200; ++round) {
    const int count = 10 + round % 90;  // two digits: the size stays
    other.WriteInteger("TransferSet", "RecieverCount", count);
    ASSERT_EQ(Reader.ReadInteger("TransferSet", "RecieverCount", 1), count) << round;
    ASSERT_EQ(Reader.ReadBool("TransferSet", "AutoDial", true), false);
  }
}

// Many changes land within the same millisecond, keeping the size: those the
// file's times cannot tell apart from the read before them.
TEST_F(IniParseKeepingTest, APlainWriteKeepingTheSizeIsSeenEvenWithinTheSameMillisecond) {
  for (int round = 0; round < 500; ++round) {
    const std::string digits = std::to_string(10 + round % 90);
    PlainWrite("[TransferSet]\r\nRecieverCount=" + digits + "\r\nAutoDial=0\r\n");
    ASSERT_EQ(Reader.ReadString("TransferSet", "RecieverCount", ""), digits) << round;
  }
}

TEST_F(IniParseKeepingTest, AFileReplacedOrRemovedBehindTheStoreIsSeen) {
  EXPECT_EQ(Reader.ReadInteger("TransferSet", "RecieverCount", 1), 10);
  Dir.Write("new.ini", "[TransferSet]\r\nRecieverCount=77\r\n");
  std::filesystem::rename(Dir.File("new.ini"), Dir.File("Zelvar.ini"));
  EXPECT_EQ(Reader.ReadInteger("TransferSet", "RecieverCount", 1), 77);
  std::filesystem::remove(Dir.File("Zelvar.ini"));
  EXPECT_EQ(Reader.ReadInteger("TransferSet", "RecieverCount", 1), 1);
  Dir.Write("Zelvar.ini", "[TransferSet]\r\nRecieverCount=5\r\n");
  EXPECT_EQ(Reader.ReadInteger("TransferSet", "RecieverCount", 1), 5);
}

TEST_F(IniParseKeepingTest, ALoadSeesOneVersionOfTheFileAndTheNextLoadTheNewOne) {
  TIniCtrl other(Dir.Path(), "zelvar");
  {
    const TIniLoad load(Reader, "Zelvar.ini");
    EXPECT_EQ(Reader.ReadInteger("TransferSet", "RecieverCount", 1), 10);
    other.WriteInteger("TransferSet", "RecieverCount", 20);
    other.WriteBool("TransferSet", "AutoDial", true);
    EXPECT_EQ(Reader.ReadBool("TransferSet", "AutoDial", true), false) << "half of a save";
  }
  const TIniLoad load(Reader, "Zelvar.ini");
  EXPECT_EQ(Reader.ReadInteger("TransferSet", "RecieverCount", 1), 20);
  EXPECT_EQ(Reader.ReadBool("TransferSet", "AutoDial", false), true);
}

// A parse is trusted later only when the file's change time was far enough
// behind the clock when it was read: file times follow a coarser clock than
// the one read here.
TEST(IniFileParseTrust, AParseTakenCloseToTheFilesChangeIsNotTrusted) {
  const timespec now{1'800'000'000, 500'000'000};
  const struct {
    const char* Name;
    timespec Changed;
    bool Trusted;
  } cases[] = {
      {"changed in the same millisecond", {1'800'000'000, 499'900'000}, false},
      {"changed one clock tick before", {1'800'000'000, 490'000'000}, false},
      {"changed a second before", {1'799'999'999, 500'000'000}, true},
      {"whole-second times, a second before", {1'799'999'999, 0}, false},
      {"whole-second times, three seconds before", {1'799'999'997, 0}, true},
      {"changed after the read (clock set back)", {1'800'000'001, 100}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TIniFileParse::Trusted(c.Changed, now), c.Trusted) << c.Name;
  }
}

TEST_F(IniParseKeepingTest, ASaveIsWrittenOnceAtItsCommitAndReadBackMeanwhile) {
  {
    TIniSave save(Reader, "Zelvar.ini");
    Reader.WriteInteger("TransferSet", "RecieverCount", 3);
    Reader.WriteString("1Reciever", "PathName", "/mnt/a/");
    EXPECT_EQ(Reader.ReadInteger("TransferSet", "RecieverCount", 1), 3);
    EXPECT_EQ(Dir.Read("Zelvar.ini"), "[TransferSet]\r\nRecieverCount=10\r\nAutoDial=0\r\n");
    save.Commit();
  }
  EXPECT_EQ(
      Dir.Read("Zelvar.ini"),
      "[TransferSet]\r\nRecieverCount=3\r\nAutoDial=0\r\n[1Reciever]\r\nPathName=/mnt/a/\r\n");
}

TEST_F(IniParseKeepingTest, ASaveNotCommittedOrRefusedLeavesTheFileAndItsReadsAsTheyWere) {
  const std::string old = Dir.Read("Zelvar.ini");
  try {
    TIniSave save(Reader, "Zelvar.ini");
    Reader.WriteInteger("TransferSet", "RecieverCount", 3);
    throw std::runtime_error("a failure half-way through the save");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Dir.Read("Zelvar.ini"), old);
  EXPECT_EQ(Reader.ReadInteger("TransferSet", "RecieverCount", 1), 10);

  ::chmod(Dir.File("Zelvar.ini").c_str(), 0444);
  TIniSave save(Reader, "Zelvar.ini");
  Reader.WriteInteger("TransferSet", "RecieverCount", 4);
  Reader.WriteBool("TransferSet", "AutoDial", true);
  try {
    save.Commit();
    ADD_FAILURE() << "a read-only file was written";
  } catch (const EIniError& error) {
    EXPECT_EQ(error.what(), "Unable to write to " + Dir.File("Zelvar.ini"));
  }
  EXPECT_EQ(Dir.Read("Zelvar.ini"), old);
  EXPECT_EQ(Reader.ReadInteger("TransferSet", "RecieverCount", 1), 10);
  EXPECT_EQ(Reader.ReadBool("TransferSet", "AutoDial", true), false);
}

}  // namespace
