#include <fcntl.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "support/FileChecks.h"
#include "transfer/TransferFixture.h"

using namespace std::chrono_literals;

TEST_F(TransferFixture, CopyReplacesTheDestinationAndLeavesNoTemporaryFile) {
  AddReciever("day.txt", 5s);
  Dir.Write("out/day.txt", "yesterday");
  Options.ChkLogFiles = true;
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());

  EXPECT_EQ(Dir.Read("out/day.txt"), "data of 1 #1");
  EXPECT_EQ(FilesIn(Dir.File("out")), std::vector<std::string>{"day.txt"});
  const auto texts = LogTexts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], "  | Передача: " + Dir.File("out/day.txt"));
  EXPECT_EQ(texts[2], "  | Передано: " + Dir.File("out/day.txt"));
}

TEST_F(TransferFixture, AnExistingSourceFileIsSentInsteadOfTheStagedOne) {
  TRecieverRec& rec = AddReciever("day.txt", 5s);
  rec.Transfer.SourcePathName = Dir.File("src/");
  rec.Transfer.SourceFileName = "report.bin";
  std::filesystem::create_directories(Dir.File("out"));
  Dir.Write("src/report.bin", "from the source");
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  EXPECT_EQ(Dir.Read("out/day.txt"), "from the source");

  // Once the source is gone the staged file goes instead.
  std::filesystem::remove(Dir.File("src/report.bin"));
  Dispatcher.Advance(5s);
  ASSERT_TRUE(WaitForWorker());
  EXPECT_EQ(Dir.Read("out/day.txt"), "data of 1 #2");
}

TEST_F(TransferFixture, FailedCopiesAreLoggedOnlyUnderTheirSwitch) {
  struct TCase {
    const char* Name;
    bool MissingFolder;
    bool MissingStagedFile;
    bool LogErrors;
    std::vector<std::string> Expected;  // after the start line
  };
  const TCase cases[] = {
      {"missing folder",
       true,
       false,
       true,
       {"! | Ошибка при передаче: {out}x.txt", "! |   Причина: No such file or directory",
        "! | Повтор передачи через 15 с: {out}x.txt"}},
      // The reason names the file that could not be read.
      {"missing staged file",
       false,
       true,
       true,
       {"! | Ошибка при передаче: {out}x.txt", "! |   Причина: {staged}: No such file or directory",
        "! | Повтор передачи через 15 с: {out}x.txt"}},
      {"switch off", true, false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir out;
    TRecieverRec& rec = AddReciever("x.txt", 5s);
    rec.Transfer.PathName = c.MissingFolder ? out.File("gone/") : out.Path();
    Options.ChkLogErrFiles = c.LogErrors;
    Transfer->BuildDataFile = [&](int n) {
      if (!c.MissingStagedFile) Dir.Write("Send/" + std::to_string(n) + "/x.txt", "x");
    };
    Log.LoadFromFile(Dir.File(std::string("none ") + c.Name));  // an empty log for each case
    Transfer->SButSendClick(true);
    ASSERT_TRUE(WaitForWorker());
    Transfer->SButSendClick(false);
    auto texts = LogTexts();
    texts.erase(texts.begin());  // the start line
    texts.pop_back();            // the stop line
    std::vector<std::string> expected;
    for (std::string line : c.Expected) {
      if (const auto folder = line.find("{out}"); folder != std::string::npos) {
        line.replace(folder, 5, rec.Transfer.PathName);
      }
      if (const auto staged = line.find("{staged}"); staged != std::string::npos) {
        line.replace(staged, 8, Dir.File("Send/1/x.txt"));
      }
      expected.push_back(line);
    }
    EXPECT_EQ(texts, expected);
    List.CreateRecievers(0);
    std::filesystem::remove_all(Dir.File("Send"));
  }
}

TEST_F(TransferFixture, AReceiverFolderHoldingAnAmpersandIsDeliveredThere) {
  TRecieverRec& rec = AddReciever("R&D day.txt", 5s);
  rec.Transfer.PathName = Dir.File("out/R&D/");
  std::filesystem::create_directories(rec.Transfer.PathName);
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  EXPECT_EQ(Dir.Read("out/R&D/R&D day.txt"), "data of 1 #1");
}

TEST_F(TransferFixture, JobsForAnotherEntryWithoutAModemAreDroppedSilently) {
  AddReciever("a.txt", 5s).Transfer.EntryName = "Провайдер";
  AddReciever("b.txt", 5s);
  std::filesystem::create_directories(Dir.File("out"));
  Options.ChkLogFiles = true;
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  EXPECT_FALSE(std::filesystem::exists(Dir.File("out/a.txt")));
  EXPECT_EQ(Dir.Read("out/b.txt"), "data of 2 #2");
  const auto texts = LogTexts();
  EXPECT_EQ(texts.size(), 3u);  // start, and b's two lines only
}

// A copy a kill cut short leaves its temporary file in the destination folder.
// The next copy into that destination first removes those of its name from
// before this run, and nothing else: not the operator's files, not another
// destination's, not one a process still writes.
TEST_F(TransferFixture, ACopyFirstRemovesTheLeftOversOfItsDestinationOnly) {
  AddReciever("r1.txt", 5s);
  struct TCase {
    const char* Name;
    bool Old;
    bool Removed;
  };
  const TCase cases[] = {
      {".r1.txt.zelvar-tmp.Ab12Cd", true, true},
      {".r1.txt.zelvar-tmp.x9Y8z7", true, true},
      {".r1.txt.backup", true, false},
      {".r1.txt.201224", true, false},
      {".r1.txt.Ab12Cd", true, false},              // no mark of the program's
      {".r2.txt.zelvar-tmp.Ab12Cd", true, false},   // another destination's
      {".R1.TXT.zelvar-tmp.Ab12Cd", true, false},   // a destination's name is exact
      {"r1.txt.zelvar-tmp.Ab12Cd", true, false},    // no hidden file
      {".r1.txt.zelvar-tmp.new123", false, false},  // not older than this run
      {".r1.txt.zelvar-tmp.locked", true, false},   // a process still writes it
  };
  const std::time_t hourAgo = std::time(nullptr) - 3600;
  for (const TCase& c : cases) {
    Dir.Write(std::string("out/") + c.Name, "a part of a copy");
    const struct timeval times[2] = {{hourAgo, 0}, {hourAgo, 0}};
    if (c.Old) ::utimes(Dir.File(std::string("out/") + c.Name).c_str(), times);
  }
  const int writer = ::open(Dir.File("out/.r1.txt.zelvar-tmp.locked").c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);

  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  ::close(writer);

  EXPECT_EQ(Dir.Read("out/r1.txt"), "data of 1 #1");
  for (const TCase& c : cases) {
    EXPECT_EQ(std::filesystem::exists(Dir.File(std::string("out/") + c.Name)), !c.Removed)
        << c.Name;
  }
}
