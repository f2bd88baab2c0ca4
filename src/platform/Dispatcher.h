#pragma once

#include <chrono>
#include <functional>

// The main thread's event delivery as the core sees it: the Qt event loop in the
// program, a hand-driven loop in tests.
class TDispatcher {
 public:
  using TTask = std::function<void()>;
  using TTimerId = int;

  virtual ~TDispatcher() = default;

  // Queues a task for the main thread; callable from any thread. Tasks run in
  // the order they were posted.
  virtual void Post(TTask task) = 0;

  // Repeating timer on the main thread; the first tick comes one interval later.
  virtual TTimerId StartTimer(std::chrono::milliseconds interval, TTask onTick) = 0;
  virtual void StopTimer(TTimerId id) = 0;

  // Delivers what is pending on the main thread; when nothing is, waits a few
  // milliseconds for something, so a wait loop around it does not spin hot.
  virtual void Pump() = 0;

  // The waits of the main thread for the worker keep events flowing.
  void WaitWhile(const std::function<bool()>& condition) {
    while (condition()) Pump();
  }
};
