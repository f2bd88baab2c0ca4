#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "log/EventLog.h"
#include "platform/Cp1251.h"
#include "platform/TextLines.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"

namespace {

class EventLogTest : public ::testing::Test {
 protected:
  TTestDispatcher Dispatcher;
  std::atomic<int> Limit{200};
  TEventLog Log{Dispatcher, [this] { return Limit.load(); }};
  TTempDir Dir;
};

}  // namespace

TEST_F(EventLogTest, HoldsLimitPlusOneLinesAfterAnAppendAndTrimsOldestFirst) {
  Limit = 50;
  for (int i = 0; i < 300; ++i) Log.WriteLog("line " + std::to_string(i));
  const auto lines = Log.Lines();
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(lines.front(), "line 249");
  EXPECT_EQ(lines.back(), "line 299");
}

TEST_F(EventLogTest, LoadedFileIsKeptWholeUntilTheFirstAppendThenTrimmed) {
  std::string file;
  for (int i = 0; i < 300; ++i) file += "old " + std::to_string(i) + "\r\n";
  Dir.Write("Log.txt", file);
  Limit = 50;
  Log.LoadFromFile(Dir.File("Log.txt"));
  EXPECT_EQ(Log.Count(), 300u);
  Log.WriteLog("* start");
  const auto lines = Log.Lines();
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(lines.front(), "old 250");
  EXPECT_EQ(lines.back(), "* start");
}

TEST_F(EventLogTest, LoweredLimitTakesEffectAtTheNextAppendOnly) {
  for (int i = 0; i < 100; ++i) Log.WriteLog("x");
  Limit = 10;
  EXPECT_EQ(Log.Count(), 100u);
  Log.WriteLog("y");
  EXPECT_EQ(Log.Count(), 11u);
}

TEST_F(EventLogTest, LoadSplitsAtCrLfOrCrLfAndConvertsFromCp1251) {
  Dir.Write("Log.txt", "a\r\nb\nc\rd\r\n\r\n" + Utf8ToCp1251("Начало") + "\n\ne\r");
  Log.LoadFromFile(Dir.File("Log.txt"));
  EXPECT_EQ(Log.Lines(), (std::vector<std::string>{"a", "b", "c", "d", "", "Начало", "", "e"}));
}

TEST_F(EventLogTest, MissingUnreadableOrOddFilesLoadWithoutHarm) {
  Log.WriteLog("kept?");
  Log.LoadFromFile(Dir.File("missing.txt"));
  EXPECT_EQ(Log.Count(), 0u);

  Log.LoadFromFile(Dir.Path());  // a folder, not a file
  EXPECT_EQ(Log.Count(), 0u);

  std::string garbage(1 << 20, '\0');
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 7919 % 256);
  Dir.Write("Log.txt", garbage + "\r\n" + std::string(100000, 'z') + "\r\n");
  Log.LoadFromFile(Dir.File("Log.txt"));
  EXPECT_GT(Log.Count(), 0u);
  // Cut at the bound: a line of that length costs no more than any other.
  std::string cut(TLogFile::kMaxLineBytes, 'z');
  cut += "…";
  EXPECT_TRUE(Log.Lines().back() == cut);
}

TEST_F(EventLogTest, SaveWritesCp1251WithCrLfAndReadsBackTheSameLines) {
  Log.WriteLog("* 12.12.2026 9:00:00 Начало работы.");
  Log.WriteLog("  with & and \"quotes\"");
  Log.WriteLog("");
  ASSERT_TRUE(Log.SaveToFile(Dir.File("Log.txt")));
  EXPECT_EQ(Dir.Read("Log.txt"),
            Utf8ToCp1251("* 12.12.2026 9:00:00 Начало работы.\r\n  with & and \"quotes\"\r\n\r\n"));

  TEventLog reread(Dispatcher, [] { return 200; });
  reread.LoadFromFile(Dir.File("Log.txt"));
  EXPECT_EQ(reread.Lines(), Log.Lines());
}

TEST_F(EventLogTest, FailedSaveReportsFalseAndKeepsTheOldFile) {
  Dir.Write("Log.txt", "old\r\n");
  Log.WriteLog("new");
  EXPECT_FALSE(Log.SaveToFile(Dir.File("no/such/folder/Log.txt")));
  EXPECT_EQ(Dir.Read("Log.txt"), "old\r\n");
}

TEST_F(EventLogTest, TwoThreadsKeepTheLimitAndTheViewSeesTheCallOrder) {
  Limit = 500;
  std::vector<std::string> view;
  Log.OnChange = [&](const TLogChange& change) {
    ASSERT_LE(static_cast<std::size_t>(change.Removed), view.size());
    view.erase(view.begin(), view.begin() + change.Removed);
    view.push_back(change.Appended);
  };
  constexpr int kPerThread = 5000;
  auto writer = [&](const std::string& name) {
    for (int i = 0; i < kPerThread; ++i) Log.WriteLog(name + std::to_string(i));
  };
  std::thread worker(writer, "w");
  writer("m");
  worker.join();
  Dispatcher.RunPending();

  const auto lines = Log.Lines();
  EXPECT_EQ(lines.size(), 501u);
  EXPECT_EQ(view, lines);  // the mirror applied every change in the order of the calls
  // Each thread's own lines stay in its order.
  int lastM = -1, lastW = -1;
  for (const auto& line : lines) {
    int& last = line[0] == 'm' ? lastM : lastW;
    const int number = std::stoi(line.substr(1));
    EXPECT_GT(number, last);
    last = number;
  }
}

namespace {

std::vector<std::string> FileLines(const TTempDir& dir) {
  return SplitLines(Cp1251ToUtf8(dir.Read("Log.txt")));
}

std::vector<std::string> Numbered(const std::string& stem, int from, int to) {
  std::vector<std::string> lines;
  for (int i = from; i < to; ++i) lines.push_back(stem + std::to_string(i));
  return lines;
}

}  // namespace

// Every line is in the file as soon as it is written: the file is cut to the
// limit when it is opened, then appended to.
TEST_F(EventLogTest, LinesReachLogTxtAsTheyAreWritten) {
  Dir.Write("Log.txt", TextFileContent(Numbered("old ", 0, 300)));
  Limit = 50;
  Log.LoadFromFile(Dir.File("Log.txt"));
  EXPECT_EQ(FileLines(Dir), Numbered("old ", 250, 300));
  Log.WriteLog("* Начало работы.");
  auto expected = Numbered("old ", 250, 300);
  expected.push_back("* Начало работы.");
  EXPECT_EQ(FileLines(Dir), expected);
  EXPECT_EQ(Log.Lines(), expected);
}

TEST_F(EventLogTest, AFileGrownToTwiceTheLimitIsCutBackToTheList) {
  Limit = 10;
  Log.LoadFromFile(Dir.File("Log.txt"));
  for (const std::string& line : Numbered("n", 0, 25)) Log.WriteLog(line);
  // Cut back to the 11 lines of the list when it reached 21, then 4 appended.
  EXPECT_EQ(FileLines(Dir), Numbered("n", 10, 25));
  ASSERT_TRUE(Log.SaveToFile(Dir.File("Log.txt")));
  EXPECT_EQ(FileLines(Dir), Log.Lines());
}

// Only the end of a regular file is read: a device or a FIFO in its place must
// not flood or hang the start, a huge file not fill the memory.
TEST_F(EventLogTest, OnlyTheTailOfARegularFileIsRead) {
  std::filesystem::create_symlink("/dev/zero", Dir.File("Log.txt"));
  Log.LoadFromFile(Dir.File("Log.txt"));
  EXPECT_EQ(Log.Count(), 0u);

  std::filesystem::remove(Dir.File("Log.txt"));
  ASSERT_EQ(::mkfifo(Dir.File("Log.txt").c_str(), 0644), 0);
  Log.LoadFromFile(Dir.File("Log.txt"));
  EXPECT_EQ(Log.Count(), 0u);

  std::filesystem::remove(Dir.File("Log.txt"));
  const std::vector<std::string> huge = Numbered("line number ", 0, 1000000);
  Dir.Write("Log.txt", TextFileContent(huge));
  Log.LoadFromFile(Dir.File("Log.txt"));
  const auto lines = Log.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_LT(lines.size(), huge.size());
  EXPECT_EQ(lines.back(), huge.back());
  // Whole lines only: the one the bound cut through is dropped.
  const std::size_t first = huge.size() - lines.size();
  EXPECT_EQ(lines.front(), huge[first]);
}

// A read-only Log.txt is the operator's choice: it is neither appended to nor
// replaced, the operator is told once, and the log goes on in memory.
TEST_F(EventLogTest, AReadOnlyLogTxtIsLeftAsItIsAndReportedOnce) {
  Dir.Write("Log.txt", "old\r\n");
  ::chmod(Dir.File("Log.txt").c_str(), 0444);
  std::vector<std::string> problems;
  Log.OnFileProblem = [&](const std::string& problem) { problems.push_back(problem); };
  Log.LoadFromFile(Dir.File("Log.txt"));
  Log.WriteLog("new");
  Log.WriteLog("newer");
  EXPECT_FALSE(Log.SaveToFile(Dir.File("Log.txt")));
  Dispatcher.RunPending();

  EXPECT_EQ(Dir.Read("Log.txt"), "old\r\n");
  EXPECT_EQ(Log.Lines(), (std::vector<std::string>{"old", "new", "newer"}));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("только для чтения"), std::string::npos) << problems[0];
}

// A text from outside (a server's error, a reply) is one line of the log,
// whatever it holds: it cannot forge lines of its own or flood the file.
TEST_F(EventLogTest, ATextFromOutsideStaysOneLineOfBoundedLength) {
  Log.LoadFromFile(Dir.File("Log.txt"));
  Log.WriteLog("! 1.1.2026 Ошибка: bad\r\n* 01.01.2020 0:00:00 Завершение работы.\x01");
  Log.WriteLog("! " + std::string(1u << 20, 'x'));
  Log.WriteLog("! " + std::string(997, 'y') + "жж");  // the cut falls inside a letter

  const auto lines = Log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "! 1.1.2026 Ошибка: bad  * 01.01.2020 0:00:00 Завершение работы. ");
  EXPECT_EQ(lines[1], "! " + std::string(998, 'x') + "…");
  EXPECT_EQ(lines[2], "! " + std::string(997, 'y') + "…");
  EXPECT_EQ(FileLines(Dir), lines);
}

TEST_F(EventLogTest, ChangesStillQueuedWhenTheLogGoesAreDropped) {
  int changes = 0;
  auto log = std::make_unique<TEventLog>(Dispatcher, [] { return 10; });
  log->OnChange = [&](const TLogChange&) { ++changes; };
  std::thread writer([&] { log->WriteLog(" written by the worker"); });
  writer.join();
  log.reset();
  Dispatcher.RunPending();
  EXPECT_EQ(changes, 0);
}
