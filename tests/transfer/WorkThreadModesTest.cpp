#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/TestDispatcher.h"
#include "transfer/WorkThread.h"

// Each case runs with the execute step on the worker thread and, synchronized,
// on the main thread through the dispatcher; WaitFor on the main thread keeps
// the dispatcher's tasks running, so the synchronized steps get their turn.

namespace {

const char* ModeName(bool synchronize) {
  return synchronize ? "synchronized" : "on the worker thread";
}

}  // namespace

TEST(WorkThreadModes, HandlerClearingContinueOnItsThirdCallEndsTheThread) {
  const auto mainThread = std::this_thread::get_id();
  for (const bool synchronize : {false, true}) {
    SCOPED_TRACE(ModeName(synchronize));
    TTestDispatcher dispatcher;
    TWorkThread worker(dispatcher, {wtpNormal, synchronize, {}});
    std::vector<std::thread::id> callers;
    std::vector<bool> continueOnEntry;
    std::thread::id terminatedOn;
    int terminations = 0;
    worker.OnExecute = [&](TWorkThread&, float, bool& doContinue) {
      callers.push_back(std::this_thread::get_id());
      continueOnEntry.push_back(doContinue);
      if (callers.size() == 3) doContinue = false;
    };
    worker.OnTerminate = [&](TWorkThread&) {
      terminatedOn = std::this_thread::get_id();
      ++terminations;
    };
    worker.Resume();

    EXPECT_EQ(worker.WaitFor(), 0);
    EXPECT_TRUE(worker.Finished());
    EXPECT_FALSE(worker.Terminated());
    EXPECT_FALSE(worker.ExitException());
    ASSERT_EQ(callers.size(), 3u);
    for (const auto caller : callers) EXPECT_EQ(caller == mainThread, synchronize);
    EXPECT_EQ(continueOnEntry, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(terminations, 1);
    EXPECT_NE(terminatedOn, mainThread);
    EXPECT_NE(terminatedOn, std::thread::id());
  }
}

// An exception that escapes the handler ends the thread; run on the main
// thread, it is carried back and raised again on the worker.
TEST(WorkThreadModes, ExceptionFromTheHandlerEndsTheThreadOnTheWorker) {
  const auto mainThread = std::this_thread::get_id();
  for (const bool synchronize : {false, true}) {
    SCOPED_TRACE(ModeName(synchronize));
    TTestDispatcher dispatcher;
    TWorkThread worker(dispatcher, {wtpNormal, synchronize, {}});
    int calls = 0;
    std::thread::id thrownOn;
    std::thread::id terminatedOn;
    bool exceptionSeenAtTerminate = false;
    worker.OnExecute = [&](TWorkThread&, float, bool& doContinue) {
      // Only the first call fails: a lost exception shows as a second call.
      if (++calls > 1) {
        doContinue = false;
        return;
      }
      thrownOn = std::this_thread::get_id();
      throw std::runtime_error("delivery broke");
    };
    worker.OnTerminate = [&](TWorkThread& sender) {
      terminatedOn = std::this_thread::get_id();
      exceptionSeenAtTerminate = sender.ExitException() != nullptr;
    };
    worker.Resume();

    EXPECT_EQ(worker.WaitFor(), 0);
    EXPECT_TRUE(worker.Finished());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(thrownOn == mainThread, synchronize);
    EXPECT_NE(terminatedOn, mainThread);
    EXPECT_TRUE(exceptionSeenAtTerminate);
    ASSERT_TRUE(worker.ExitException());
    try {
      std::rethrow_exception(worker.ExitException());
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "delivery broke");
    }
  }
}

TEST(WorkThreadModes, SynchronizeCanBeSwitchedBetweenSteps) {
  const auto mainThread = std::this_thread::get_id();
  TTestDispatcher dispatcher;
  TWorkThread worker(dispatcher, {wtpNormal, true, {}});
  std::vector<bool> onMain;
  worker.OnExecute = [&](TWorkThread& sender, float, bool& doContinue) {
    onMain.push_back(std::this_thread::get_id() == mainThread);
    sender.SetSynchronize(!sender.Synchronize());
    if (onMain.size() == 3) doContinue = false;
  };
  worker.Resume();
  worker.WaitFor();
  EXPECT_EQ(onMain, (std::vector<bool>{true, false, true}));
}
