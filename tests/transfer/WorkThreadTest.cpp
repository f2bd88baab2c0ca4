#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "support/TestDispatcher.h"
#include "support/WaitUntil.h"
#include "transfer/WorkThread.h"

namespace {

const TWorkThreadSettings kPlain{wtpNormal, false, {}};

void SpinUntil(const std::atomic<bool>& flag) {
  while (!flag) std::this_thread::yield();
}

}  // namespace

TEST(WorkThread, SelfSuspendedWorkerRunsOneStepPerResume) {
  TTestDispatcher dispatcher;
  TWorkThread worker(dispatcher, kPlain);
  const auto mainThread = std::this_thread::get_id();
  std::atomic<int> calls{0};
  std::atomic<bool> ranOnMain{false};
  worker.OnExecute = [&](TWorkThread& sender, float, bool&) {
    if (std::this_thread::get_id() == mainThread) ranOnMain = true;
    ++calls;
    sender.Suspend();
  };
  EXPECT_TRUE(worker.Suspended());
  for (int i = 1; i <= 5; ++i) {
    worker.Resume();
    ASSERT_TRUE(WaitUntil([&] { return worker.Suspended(); }));
    EXPECT_EQ(calls, i);
  }
  EXPECT_FALSE(ranOnMain);
}

TEST(WorkThread, TwoResumesInARowRunTheWorkerOnce) {
  TTestDispatcher dispatcher;
  TWorkThread worker(dispatcher, kPlain);
  std::atomic<int> calls{0};
  std::atomic<bool> release{false};
  worker.OnExecute = [&](TWorkThread& sender, float, bool&) {
    ++calls;
    sender.Suspend();
    // Woken: the step stays open until the test has made both resumes.
    SpinUntil(release);
  };
  worker.Resume();
  ASSERT_TRUE(WaitUntil([&] { return worker.Suspended(); }));
  ASSERT_EQ(calls, 1);

  worker.Resume();
  worker.Resume();
  release = true;
  ASSERT_TRUE(WaitUntil([&] { return worker.Suspended(); }));
  EXPECT_EQ(calls, 2);
}

// The worker empties the queue, finds it empty and suspends itself; the main
// thread appends a job and resumes right then. The job must not wait.
TEST(WorkThread, ResumeRacingASelfSuspensionIsNeverLost) {
  TTestDispatcher dispatcher;
  TWorkThread worker(dispatcher, kPlain);
  std::mutex jobLock;
  std::deque<int> jobs;
  std::atomic<int> done{0};
  worker.OnExecute = [&](TWorkThread& sender, float, bool&) {
    for (;;) {
      {
        std::lock_guard guard(jobLock);
        if (jobs.empty()) break;
        jobs.pop_front();
      }
      ++done;
    }
    std::this_thread::yield();  // widens the window between the look and the suspension
    sender.Suspend();
  };
  constexpr int kJobs = 2000;
  for (int i = 0; i < kJobs; ++i) {
    {
      std::lock_guard guard(jobLock);
      jobs.push_back(i);
    }
    worker.Resume();
    // Spinning, not sleeping: the next job must arrive while the worker is
    // still on its way into the suspension.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (done != i + 1 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    ASSERT_EQ(done, i + 1) << "job " << i << " was left in the queue";
  }
}

TEST(WorkThread, SuspendFromMainTakesEffectOnlyAtASafePoint) {
  for (const bool atCheckPoint : {false, true}) {
    SCOPED_TRACE(atCheckPoint ? "parks at the handler's check-point" : "parks between steps");
    TTestDispatcher dispatcher;
    TWorkThread worker(dispatcher, kPlain);
    std::mutex handlerLock;  // a lock the handler holds during its work
    std::atomic<int> steps{0};
    std::atomic<bool> inside{false}, go{false}, resumed{false}, ranWhileSuspended{false};
    worker.OnExecute = [&](TWorkThread& sender, float, bool&) {
      const int step = ++steps;
      if (step == 1) {
        std::lock_guard guard(handlerLock);
        inside = true;
        SpinUntil(go);
      }
      if (step == 1 && atCheckPoint) sender.CheckPoint();
      if ((step == 1 && atCheckPoint) || step == 2) {
        if (!resumed) ranWhileSuspended = true;
      }
      if (step == 2) sender.Suspend();
    };
    worker.Resume();
    ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
    worker.Suspend();
    EXPECT_TRUE(worker.Suspended());
    // Due, but not reached: the handler is still at its work.
    EXPECT_FALSE(worker.Parked());
    go = true;

    // The handler gets through its locked work although the suspension is due,
    // and the worker then waits at the safe point, before the next step.
    ASSERT_TRUE(WaitUntil([&] { return worker.Parked(); }));
    const bool lockFree = handlerLock.try_lock();
    if (lockFree) handlerLock.unlock();
    EXPECT_TRUE(lockFree);
    EXPECT_EQ(steps, 1);
    resumed = true;
    worker.Resume();
    ASSERT_TRUE(WaitUntil([&] { return steps == 2 && worker.Suspended(); }));
    EXPECT_FALSE(ranWhileSuspended);
  }
}

TEST(WorkThread, TerminateEndsTheLoopAfterTheStepInProgress) {
  TTestDispatcher dispatcher;
  TWorkThread worker(dispatcher, kPlain);
  std::atomic<int> started{0}, completed{0}, terminations{0};
  std::atomic<bool> inside{false}, go{false};
  worker.OnExecute = [&](TWorkThread&, float, bool&) {
    if (++started == 1) {
      inside = true;
      SpinUntil(go);
    }
    ++completed;
  };
  worker.OnTerminate = [&](TWorkThread&) { ++terminations; };
  worker.Resume();
  ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
  worker.Terminate();
  EXPECT_FALSE(worker.Finished());
  go = true;

  EXPECT_EQ(worker.WaitFor(), 0);
  EXPECT_TRUE(worker.Finished());
  EXPECT_TRUE(worker.Terminated());
  EXPECT_EQ(started, 1);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(terminations, 1);
}

// At shut-down the worker is left suspended with the terminate request set;
// destroying it then must end its thread, not hang and not leave it behind.
TEST(WorkThread, DestroyingATerminatedSuspendedWorkerEndsItsThread) {
  enum class TParked { NeverResumed, SuspendedFromMain, SelfSuspended };
  struct TCase {
    TParked Parked;
    const char* Name;
  };
  const TCase cases[] = {{TParked::NeverResumed, "never resumed"},
                         {TParked::SuspendedFromMain, "suspended from the main thread"},
                         {TParked::SelfSuspended, "suspended itself"}};
  const auto mainThread = std::this_thread::get_id();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::atomic<int> calls{0}, stepsDone{0}, terminations{0};
    std::atomic<bool> go{false}, startedAfterTerminate{false}, terminatedOnMain{false};
    {
      TTestDispatcher dispatcher;
      TWorkThread worker(dispatcher, kPlain);
      worker.OnExecute = [&](TWorkThread& sender, float, bool&) {
        if (sender.Terminated()) startedAfterTerminate = true;
        ++calls;
        if (c.Parked == TParked::SelfSuspended) sender.Suspend();
        if (c.Parked == TParked::SuspendedFromMain) SpinUntil(go);
        ++stepsDone;
      };
      worker.OnTerminate = [&](TWorkThread&) {
        if (std::this_thread::get_id() == mainThread) terminatedOnMain = true;
        ++terminations;
      };
      if (c.Parked != TParked::NeverResumed) {
        worker.Resume();
        ASSERT_TRUE(WaitUntil([&] { return calls > 0; }));
      }
      if (c.Parked == TParked::SelfSuspended) {
        ASSERT_TRUE(WaitUntil([&] { return worker.Suspended(); }));
      } else {
        // As the main window does at shut-down: suspend, then terminate.
        worker.Suspend();
        go = true;
        if (c.Parked == TParked::SuspendedFromMain) {
          ASSERT_TRUE(WaitUntil([&] { return stepsDone == 1; }));
        }
      }
      worker.Terminate();
      EXPECT_TRUE(worker.Suspended());
    }
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(terminatedOnMain);
    EXPECT_FALSE(startedAfterTerminate);
    EXPECT_EQ(calls, c.Parked == TParked::NeverResumed ? 0 : 1);
  }
}

// TimeKey counts from the first resume and leaves out every suspension; the
// tick counter may wrap on the way.
TEST(WorkThread, TimeKeyLeavesOutSuspendedTime) {
  for (const std::uint32_t origin : {0u, 0xFFFFFFFFu - 2500u}) {
    SCOPED_TRACE(origin);
    std::atomic<std::uint32_t> clock{origin};
    TTestDispatcher dispatcher;
    TWorkThread worker(dispatcher, {wtpNormal, false, [&clock] { return clock.load(); }});
    std::mutex keysLock;
    std::vector<float> keys;
    worker.OnExecute = [&](TWorkThread& sender, float timeKey, bool&) {
      {
        std::lock_guard guard(keysLock);
        keys.push_back(timeKey);
      }
      clock += keys.size() == 1 ? 2000u : 500u;  // the step's own work
      sender.Suspend();
    };
    clock += 5000;  // created, not yet resumed
    worker.Resume();
    ASSERT_TRUE(WaitUntil([&] { return worker.Suspended(); }));
    clock += 30000;  // suspended
    worker.Resume();
    ASSERT_TRUE(WaitUntil([&] { return worker.Suspended(); }));
    clock += 10000;  // suspended again
    worker.Resume();
    ASSERT_TRUE(WaitUntil([&] { return worker.Suspended(); }));

    std::lock_guard guard(keysLock);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_FLOAT_EQ(keys[0], 0.0f);
    EXPECT_FLOAT_EQ(keys[1], 2.0f);
    EXPECT_FLOAT_EQ(keys[2], 2.5f);
  }
}
