#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/SingleInstance.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;

// Each guard opens the lock file anew, and both of its locks belong to that
// open file: two guards of one process meet as two copies of the program do.

TEST(SingleInstance, TheFirstStartTakesTheLockAndANextOneBesideARunningCopyGivesUp) {
  const TTempDir dir;
  const TSingleInstanceGuard running(dir.File("VrsZelvar.lock"));
  ASSERT_TRUE(running.Acquired());
  // Not closing: no wait, however long the start would wait for a closing copy.
  const TSingleInstanceGuard next(dir.File("VrsZelvar.lock"), 1h);
  EXPECT_FALSE(next.Acquired());
  EXPECT_FALSE(next.HolderStillClosing());
}

// The closing copy lets go a moment after the start found it closing: the
// start waits and takes the lock.
TEST(SingleInstance, AStartWaitsForACopyThatIsClosingAndThenRuns) {
  const TTempDir dir;
  auto closing = std::make_unique<TSingleInstanceGuard>(dir.File("VrsZelvar.lock"));
  ASSERT_TRUE(closing->Acquired());
  closing->MarkClosing();
  closing->MarkClosing();  // a second mark changes nothing

  std::atomic<bool> started{false};
  std::thread starter([&] {
    started = true;
    const TSingleInstanceGuard next(dir.File("VrsZelvar.lock"), 30s);
    EXPECT_TRUE(next.Acquired());
    EXPECT_FALSE(next.HolderStillClosing());
  });
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  std::this_thread::sleep_for(100ms);
  closing.reset();  // the closing copy ends
  starter.join();
}

TEST(SingleInstance, AStartGivesUpOnACopyStillClosingAfterTheWait) {
  const TTempDir dir;
  TSingleInstanceGuard closing(dir.File("VrsZelvar.lock"));
  closing.MarkClosing();
  const TSingleInstanceGuard next(dir.File("VrsZelvar.lock"), 200ms);
  EXPECT_FALSE(next.Acquired());
  EXPECT_TRUE(next.HolderStillClosing());
}

// A copy that ends, whether after its close or by a crash (the kernel drops
// both locks with its open file), leaves nothing that holds the next start:
// neither the lock nor the closing mark outlives it.
TEST(SingleInstance, NothingOfAnEndedCopyHoldsTheNextStart) {
  const TTempDir dir;
  for (const bool markedClosing : {false, true}) {
    SCOPED_TRACE(markedClosing ? "ended while closing" : "ended while running");
    {
      TSingleInstanceGuard ended(dir.File("VrsZelvar.lock"));
      ASSERT_TRUE(ended.Acquired());
      if (markedClosing) ended.MarkClosing();
    }
    const TSingleInstanceGuard running(dir.File("VrsZelvar.lock"), 0ms);
    ASSERT_TRUE(running.Acquired());
    // The new copy is running, not closing: a start beside it gives up at once.
    const TSingleInstanceGuard next(dir.File("VrsZelvar.lock"), 1h);
    EXPECT_FALSE(next.Acquired());
    EXPECT_FALSE(next.HolderStillClosing());
  }
}

// Where no lock file can be made at all there is nothing to guard with: the
// program runs rather than refusing to start.
TEST(SingleInstance, WithoutALockFileTheProgramRuns) {
  const TTempDir dir;
  const TSingleInstanceGuard unlocked(dir.File("no/such/folder/VrsZelvar.lock"));
  EXPECT_TRUE(unlocked.Acquired());
}
