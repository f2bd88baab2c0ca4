#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/TestDispatcher.h"

// Waits for a condition another thread brings about. The bound only keeps a
// broken worker from hanging the test run; nothing is measured by it. With a
// dispatcher the wait keeps the main thread's tasks running.
inline bool WaitUntil(const std::function<bool()>& condition,
                      TTestDispatcher* dispatcher = nullptr) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    if (dispatcher != nullptr) {
      dispatcher->Pump();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}
