/*
 * Tests the dispatcher used in place of an event loop: tasks posted from any thread run on the
 * thread that calls Pump or WaitWhile, and timers run on a simulated clock that moves only through
 * Advance, which also drives TTimer.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/Timer.h"
#include "support/TestDispatcher.h"

using namespace std::chrono_literals;

TEST(TestDispatcher, TasksPostedFromAnotherThreadRunInOrderOnPump) {
  TTestDispatcher dispatcher;
  std::vector<int> order;
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) dispatcher.Post([&order, i] { order.push_back(i); });
  });
  poster.join();
  dispatcher.Pump();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(TestDispatcher, WaitWhileKeepsDeliveringPostedTasks) {
  TTestDispatcher dispatcher;
  std::atomic<bool> busy{true};
  bool delivered = false;
  std::thread worker([&] {
    // The worker needs the main thread to deliver a task before it can finish.
    std::atomic<bool> handled{false};
    dispatcher.Post([&] {
      delivered = true;
      handled = true;
    });
    while (!handled) std::this_thread::sleep_for(1ms);
    busy = false;
  });
  // WaitWhile has to deliver posted tasks while it waits; the worker clears busy only after its
  // task has run, so a wait that did not deliver them would never end.
  dispatcher.WaitWhile([&] { return busy.load(); });
  worker.join();
  EXPECT_TRUE(delivered);
}

TEST(TestDispatcher, TimersFireOncePerIntervalInTimeOrder) {
  TTestDispatcher dispatcher;
  std::vector<std::string> ticks;
  dispatcher.StartTimer(1000ms, [&] { ticks.push_back("second"); });
  dispatcher.StartTimer(400ms, [&] { ticks.push_back("fast"); });
  // Within 999 ms the 400 ms timer fires at 400 and 800 and the 1000 ms timer not yet; by 2000 ms
  // the fast timer has also fired at 1200, 1600 and 2000, five times in all.
  dispatcher.Advance(999ms);
  EXPECT_EQ(ticks, (std::vector<std::string>{"fast", "fast"}));
  dispatcher.Advance(1ms);
  EXPECT_EQ(ticks.back(), "second");
  dispatcher.Advance(1000ms);
  EXPECT_EQ(std::count(ticks.begin(), ticks.end(), "second"), 2);
  EXPECT_EQ(std::count(ticks.begin(), ticks.end(), "fast"), 5);
}

TEST(TestDispatcher, TimerStoppedFromItsOwnTickFiresNoMore) {
  TTestDispatcher dispatcher;
  TTimer timer(dispatcher);
  int ticks = 0;
  timer.OnTimer = [&] {
    if (++ticks == 3) timer.SetEnabled(false);
  };
  timer.SetEnabled(true);
  // One Advance spans many intervals; the count stays at 3 because disabling the timer inside its
  // own callback stops the remaining firings within that same Advance.
  dispatcher.Advance(10s);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(timer.Enabled());
}
