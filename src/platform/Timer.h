/*
 * Wraps a dispatcher timer whose id doubles as the enabled flag.
 */
#pragma once

#include <chrono>
#include <functional>

#include "platform/Dispatcher.h"

// A window timer: ticks on the main thread while enabled.
class TTimer {
 public:
  explicit TTimer(TDispatcher& dispatcher,
                  std::chrono::milliseconds interval = std::chrono::milliseconds(1000))
      : FDispatcher(dispatcher), FInterval(interval) {}
  // Stopping here keeps the tick lambda, which captures this, from running after destruction.
  ~TTimer() { SetEnabled(false); }
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  std::function<void()> OnTimer;

  // An id of 0 stands for no running timer.
  bool Enabled() const { return FId != 0; }
  void SetEnabled(bool enabled) {
    if (enabled == Enabled()) return;
    if (enabled) {
      // OnTimer is read at each tick, so it may be set or replaced while the timer is enabled.
      FId = FDispatcher.StartTimer(FInterval, [this] {
        if (OnTimer) OnTimer();
      });
    } else {
      FDispatcher.StopTimer(FId);
      FId = 0;
    }
  }

 private:
  TDispatcher& FDispatcher;
  std::chrono::milliseconds FInterval;
  TDispatcher::TTimerId FId = 0;
};
