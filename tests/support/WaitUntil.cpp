/*
 * Polls the condition until it holds or the bound passes, pumping the dispatcher between checks
 * when one is given and otherwise sleeping 2 ms.
 */
#include "support/WaitUntil.h"

#include <thread>

#include "support/TestDispatcher.h"

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
  return WaitUntil(condition, nullptr, bound);
}

bool WaitUntil(const std::function<bool()>& condition, TTestDispatcher* dispatcher,
               std::chrono::milliseconds bound) {
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    // The deadline is checked only after a failed check, so a condition that already holds returns
    // true even with a zero bound.
    if (std::chrono::steady_clock::now() > giveUp) return false;
    if (dispatcher != nullptr) {
      dispatcher->Pump();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}
