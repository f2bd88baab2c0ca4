/*
 * Tests a guard that posts tasks to a dispatcher, either through Post or through a TPoster taken
 * from Poster() for use on another thread. Tasks run only when the dispatcher runs pending work,
 * in the order posted across both routes. A task still queued when the guard is destroyed never
 * runs, and neither does one posted afterwards through a kept poster.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/PostGuard.h"
#include "support/TestDispatcher.h"

TEST(PostGuard, TasksPostedFromAnotherThreadRunInOrderWhileTheGuardLives) {
  TTestDispatcher dispatcher;
  TPostGuard guard(dispatcher);
  std::vector<int> order;
  std::thread poster([&] {
    const TPostGuard::TPoster post = guard.Poster();
    for (int i = 0; i < 50; ++i) {
      if (i % 2 == 0) {
        guard.Post([&order, i] { order.push_back(i); });
      } else {
        // Odd numbers go through the poster and even numbers through the guard, so the order check
        // shows that both routes feed one queue.
        post([&order, i] { order.push_back(i); });
      }
    }
  });
  poster.join();
  dispatcher.RunPending();
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(PostGuard, TasksStillQueuedWhenTheGuardGoesAreDropped) {
  TTestDispatcher dispatcher;
  int ran = 0;
  TPostGuard::TPoster keptPoster;
  {
    TPostGuard guard(dispatcher);
    guard.Post([&] { ++ran; });
    keptPoster = guard.Poster();
    keptPoster([&] { ++ran; });
  }
  // A callback handed to another thread may still post after its owner's end.
  keptPoster([&] { ++ran; });
  dispatcher.RunPending();
  EXPECT_EQ(ran, 0);
}
