#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "platform/Dispatcher.h"

// A dispatcher whose clock only moves when a test advances it, so timer ticks
// are driven without sleeping.
class TTestDispatcher : public TDispatcher {
 public:
  void Post(TTask task) override;
  TTimerId StartTimer(std::chrono::milliseconds interval, TTask onTick) override;
  void StopTimer(TTimerId id) override;
  void Pump() override;

  // Runs posted tasks until none is left.
  void RunPending();

  // Moves the clock forward, firing every timer tick that falls due on the way,
  // in time order, with posted tasks run after each tick.
  void Advance(std::chrono::milliseconds by);

  std::chrono::milliseconds Now() const { return FNow; }

 private:
  struct TTimerEntry {
    std::chrono::milliseconds Interval;
    std::chrono::milliseconds Due;
    TTask OnTick;
  };

  bool RunOne();

  std::mutex FLock;
  std::condition_variable FPosted;
  std::deque<TTask> FTasks;
  std::map<TTimerId, TTimerEntry> FTimers;
  TTimerId FNextId = 1;
  std::chrono::milliseconds FNow{0};
};
