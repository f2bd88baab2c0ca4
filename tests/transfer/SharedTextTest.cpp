/*
 * Checks TSharedText, a text that a worker thread sets and the main thread shows. Set changes the
 * value that Get returns at once. Each change reaches OnChange only as a task posted to the
 * dispatcher, so the view sees every value in order on the dispatcher's thread.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/TestDispatcher.h"
#include "transfer/SharedText.h"

TEST(SharedText, AViewFollowsTheChangesOfTheWorkerInOrderOnTheMainThread) {
  TTestDispatcher dispatcher;
  TSharedText text(&dispatcher);
  std::vector<std::string> seen;
  const std::thread::id mainThread = std::this_thread::get_id();
  text.OnChange = [&](const std::string& value) {
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    seen.push_back(value);
  };
  std::thread worker([&] {
    text.Set("Набор номера");
    text.Set("Соединено");
  });
  worker.join();
  EXPECT_EQ(text.Get(), "Соединено");
  EXPECT_TRUE(seen.empty()) << "changes reach the view only when the main thread runs";
  dispatcher.RunPending();
  EXPECT_EQ(seen, (std::vector<std::string>{"Набор номера", "Соединено"}));
}

TEST(SharedText, ChangesStillQueuedWhenTheTextGoesAreDropped) {
  TTestDispatcher dispatcher;
  int changes = 0;
  auto text = std::make_unique<TSharedText>(&dispatcher);
  text->OnChange = [&](const std::string&) { ++changes; };
  text->Set("Соединено");
  // Destroying the text before the dispatcher runs means its queued changes never call OnChange.
  text.reset();
  dispatcher.RunPending();
  EXPECT_EQ(changes, 0);
}
