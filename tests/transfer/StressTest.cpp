#include <filesystem>
#include <thread>

#include "support/FileChecks.h"
#include "support/WaitUntil.h"
#include "transfer/TransferFixture.h"

using namespace std::chrono_literals;

namespace {

// The file name after a log text such as " Передано: /tmp/x/out/r7-3.txt".
std::string NameAfter(const std::string& line, const std::string& marker) {
  const std::size_t at = line.find(marker);
  if (at == std::string::npos) return {};
  const std::string path = line.substr(at + marker.size());
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

// Hundreds of receivers fall due every second while another holder of the
// staging files keeps taking FFileLock, so the worker lags far behind the
// queue. Each round gives every receiver a new destination name, so each job
// leaves its own file and the log shows the order of arrival.
TEST_F(TransferFixture, HundredsOfOneSecondRecieversArriveInQueueOrderThroughAStopAndRestart) {
  constexpr int kRecievers = 300;
  constexpr int kRoundsBeforeStop = 4;
  constexpr int kRoundsAfterRestart = 3;
  for (int n = 1; n <= kRecievers; ++n) AddReciever("r.txt", 1s);
  std::filesystem::create_directories(Dir.File("out"));
  Options.ChkLogFiles = true;
  Options.ChkLogErrFiles = true;

  int round = 0;
  const auto nameRound = [&] {
    ++round;
    for (int n = 1; n <= kRecievers; ++n) {
      List.Slot(n).Rec->Transfer.FileName =
          "r" + std::to_string(n) + "-" + std::to_string(round) + ".txt";
    }
  };
  std::vector<std::string> queued;  // destination names in queue order
  Transfer->BuildDataFile = [&](int n) {
    const std::string name = List.Slot(n).Rec->Transfer.FileName;
    queued.push_back(name);
    std::lock_guard guard(Transfer->StagingLock());
    Dir.Write("Send/" + std::to_string(n) + "/" + name, "content of " + name);
  };
  std::vector<std::string> delivered;
  std::vector<std::string> failed;
  Log.OnChange = [&](const TLogChange& change) {
    if (auto name = NameAfter(change.Appended, " Передано: "); !name.empty())
      delivered.push_back(name);
    if (auto name = NameAfter(change.Appended, " Ошибка при передаче: "); !name.empty())
      failed.push_back(name);
  };

  // The hooks use this test's locals; none may run once they are gone.
  struct TUnhook {
    TEventLog& EventLog;
    TTransfer& Owner;
    ~TUnhook() {
      EventLog.OnChange = nullptr;
      Owner.BuildDataFile = nullptr;
    }
  } unhook{Log, *Transfer};

  std::atomic<bool> done{false};
  std::thread slowWriter([&] {
    while (!done) {
      {
        std::lock_guard guard(Transfer->StagingLock());
        std::this_thread::sleep_for(200us);
      }
      // A moment without the lock, or a mutex that hands over slowly (as
      // ThreadSanitizer's does) lets this thread take it again at once,
      // starving the worker.
      std::this_thread::sleep_for(20us);
    }
  });

  nameRound();
  Transfer->SButSendClick(true);  // queues every receiver at once
  for (int i = 0; i < kRoundsBeforeStop; ++i) {
    nameRound();
    Dispatcher.Advance(1s);
  }
  Transfer->SButSendClick(false);
  Dispatcher.RunPending();
  const std::size_t queuedBeforeStop = queued.size();
  const std::size_t deliveredAtStop = delivered.size();
  RecordProperty("delivered_at_stop", static_cast<int>(deliveredAtStop));
  EXPECT_EQ(queuedBeforeStop, static_cast<std::size_t>(kRecievers * (1 + kRoundsBeforeStop)));

  nameRound();
  Transfer->SButSendClick(true);
  for (int i = 0; i < kRoundsAfterRestart; ++i) {
    nameRound();
    Dispatcher.Advance(1s);
  }
  const bool drained = WaitUntil([&] { return Probe().WorkerIdle(); }, &Dispatcher);
  done = true;
  slowWriter.join();
  ASSERT_TRUE(drained) << "the worker did not drain the queue: deadlock?";
  Dispatcher.RunPending();

  // Before the stop a prefix of the queue arrived (at most one job taken just
  // before the stop may still land after it); after the restart every job did.
  EXPECT_TRUE(failed.empty()) << failed.front();
  const std::size_t prefix = delivered.size() - (queued.size() - queuedBeforeStop);
  ASSERT_GE(prefix, deliveredAtStop);
  EXPECT_LE(prefix, deliveredAtStop + 1);
  std::vector<std::string> expected(queued.begin(), queued.begin() + static_cast<long>(prefix));
  expected.insert(expected.end(), queued.begin() + static_cast<long>(queuedBeforeStop),
                  queued.end());
  ASSERT_EQ(delivered, expected);

  std::vector<std::string> arrived = delivered;
  std::sort(arrived.begin(), arrived.end());
  EXPECT_EQ(FilesIn(Dir.File("out")), arrived);  // nothing dropped arrived, no temporary left
  for (const auto& name : delivered) ASSERT_EQ(Dir.Read("out/" + name), "content of " + name);
}
