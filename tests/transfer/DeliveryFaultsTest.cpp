#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <thread>

#include "platform/FileSystem.h"
#include "support/FileChecks.h"
#include "support/WaitUntil.h"
#include "transfer/TransferFixture.h"

using namespace std::chrono_literals;

namespace {

// Writes beyond this many bytes fail in this process, as on a full disk.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, FOld.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    ::signal(SIGXFSZ, FOldHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit FOld{};
  sighandler_t FOldHandler;
};

}  // namespace

class DeliveryFaultsTest : public TransferFixture {
 protected:
  void ClearRecievers() { List.CreateRecievers(0); }

  // One start with a single receiver delivering into folder; the log texts
  // between the start and the stop line.
  // The staged file is written beforehand.
  std::vector<std::string> DeliverOnce(const std::string& folder) {
    TRecieverRec& rec = AddReciever("day.dat", 5s);
    rec.Transfer.PathName = folder;
    Transfer->BuildDataFile = nullptr;
    Transfer->SButSendClick(true);
    EXPECT_TRUE(WaitForWorker());
    Transfer->SButSendClick(false);
    auto texts = LogTexts();
    return {texts.begin() + 1, texts.end() - 1};
  }
};

// As root a folder's mode does not keep the copy out; /proc refuses new files
// to everyone, and a path through a file is no folder at all.
TEST_F(DeliveryFaultsTest, UnwritableDestinationsAreLoggedUnderTheErrorSwitchOnly) {
  struct TCase {
    const char* Name;
    std::string Folder;
    bool LogErrors;
    const char* Reason;  // the system's
  };
  Dir.Write("plain", "a file");
  const TCase cases[] = {
      {"folder that refuses new files", "/proc/self/", true, "No such file or directory"},
      {"path through a file", Dir.File("plain/sub/"), true, "Not a directory"},
      {"switch off", "/proc/self/", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearRecievers();
    Log.LoadFromFile(Dir.File(std::string("none ") + c.Name));  // an empty log for each case
    Options.ChkLogErrFiles = c.LogErrors;
    Dir.Write("Send/1/day.dat", "report");
    const auto texts = DeliverOnce(c.Folder);
    if (c.LogErrors) {
      EXPECT_EQ(texts, (std::vector<std::string>{
                           "! | Ошибка при передаче: " + c.Folder + "day.dat",
                           std::string("! |   Причина: ") + c.Reason,
                           "! | Повтор передачи через 15 с: " + c.Folder + "day.dat"}));
    } else {
      EXPECT_TRUE(texts.empty());
    }
  }
  EXPECT_EQ(Dir.Read("plain"), "a file");
}

TEST_F(DeliveryFaultsTest, AFullDiskKeepsTheOldDeliveryWholeAndLeavesNoTemporaryFile) {
  std::filesystem::create_directories(Dir.File("out"));
  Dir.Write("out/day.dat", "yesterday");
  Dir.Write("Send/1/day.dat", std::string(1024 * 1024, 'x'));
  std::vector<std::string> texts;
  {
    const TFileSizeLimit full(64 * 1024);
    texts = DeliverOnce(Dir.File("out/"));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "! | Ошибка при передаче: " + Dir.File("out/day.dat"),
                       "! |   Причина: File too large",
                       "! | Повтор передачи через 15 с: " + Dir.File("out/day.dat")}));
  EXPECT_TRUE(Dir.Read("out/day.dat") == "yesterday");
  EXPECT_EQ(FilesIn(Dir.File("out")), std::vector<std::string>{"day.dat"});
}

// The worker is idle and the next receiver's job is queued, but its file is
// only written afterwards: the worker must wait for it, not send nothing.
TEST_F(DeliveryFaultsTest, AJobWaitsUntilItsDataFilesAreWritten) {
  AddReciever("a.txt", 5s);
  AddReciever("b.txt", 5s);
  std::filesystem::create_directories(Dir.File("out"));
  Transfer->BuildDataFile = [this](int n) {
    if (n == 2) {
      // Receiver 1 is delivered and the worker has nothing more it may take.
      ASSERT_TRUE(WaitUntil([this] {
        return std::filesystem::exists(Dir.File("out/a.txt")) && !Probe().FSending &&
               Probe().Send.Suspended();
      }));
    }
    const std::string name = n == 1 ? "a.txt" : "b.txt";
    std::lock_guard guard(Transfer->StagingLock());
    Dir.Write("Send/" + std::to_string(n) + "/" + name, "data of " + std::to_string(n));
  };
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  EXPECT_EQ(Dir.Read("out/b.txt"), "data of 2");
  EXPECT_EQ(LogTexts().size(), 1u);  // the start line, no transfer error
}

// The source file comes and goes while jobs run: each delivery is the source
// or the staged file whole, or a logged failure; never half a file.
TEST_F(DeliveryFaultsTest, ASourceFileVanishingAroundTheCopyNeverGivesAHalfFile) {
  const std::string source(256 * 1024, 's');
  const std::string staged = "staged";
  TRecieverRec& rec = AddReciever("day.dat", 1s);
  rec.Transfer.SourcePathName = Dir.File("src/");
  rec.Transfer.SourceFileName = "report.bin";
  std::filesystem::create_directories(Dir.File("src"));
  std::filesystem::create_directories(Dir.File("out"));
  Options.ChkLogFiles = true;
  Transfer->BuildDataFile = [&](int) {
    std::lock_guard guard(Transfer->StagingLock());
    Dir.Write("Send/1/day.dat", staged);
  };
  std::atomic<bool> done{false};
  std::thread flicker([&] {
    while (!done) {
      WriteFileAtomic(Dir.File("src/report.bin"), source);
      std::filesystem::remove(Dir.File("src/report.bin"));
    }
  });
  std::vector<std::string> seen;
  Log.OnChange = [&](const TLogChange& change) {
    if (change.Appended.find(" Передано: ") != std::string::npos)
      seen.push_back(Dir.Read("out/day.dat"));
  };
  Transfer->SButSendClick(true);
  // The first job goes before the ticks: a job still waiting would send the
  // next tick's file too, and that tick would queue none.
  ASSERT_TRUE(WaitForWorker());
  for (int i = 0; i < 100; ++i) {
    Dispatcher.Advance(1s);
    ASSERT_TRUE(WaitForWorker());
  }
  done = true;
  flicker.join();
  Log.OnChange = nullptr;
  for (const auto& content : seen) {
    ASSERT_TRUE(content == source || content == staged)
        << "a file of " << content.size() << " bytes";
  }
  // A source gone between the choice and the copy fails that job; it is
  // logged like any failed transfer, with the source named in the reason, and
  // every job ends with one outcome.
  int begun = 0;
  int ended = 0;
  for (const auto& text : LogTexts()) {
    if (text.starts_with("  | Передача: ")) {
      ++begun;
    } else if (text.starts_with("  | Передано: ") ||
               text.starts_with("! | Ошибка при передаче: ")) {
      ++ended;
    } else if (text.starts_with("! |   Причина: ")) {
      EXPECT_TRUE(text.starts_with("! |   Причина: " + Dir.File("src/report.bin: "))) << text;
    } else if (!text.starts_with("! | Повтор передачи через ")) {
      EXPECT_EQ(text, "  | Запуск передачи данных.");
    }
  }
  EXPECT_EQ(begun, 101);
  EXPECT_EQ(ended, begun);
  EXPECT_EQ(FilesIn(Dir.File("out")), std::vector<std::string>{"day.dat"});
}
