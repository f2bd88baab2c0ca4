/*
 * Posted tasks sit in a queue under FLock, so other threads may post. Timers sit in a map keyed by
 * id, with due times on a clock that only Advance moves. RunOne pops a task under the lock and
 * runs it outside it, so a task may post more tasks.
 */
#include "support/TestDispatcher.h"

void TTestDispatcher::Post(TTask task) {
  {
    std::lock_guard guard(FLock);
    FTasks.push_back(std::move(task));
  }
  FPosted.notify_all();
}

TDispatcher::TTimerId TTestDispatcher::StartTimer(std::chrono::milliseconds interval,
                                                  TTask onTick) {
  // FTimers and FNextId are not guarded by FLock, unlike the task queue.
  const TTimerId id = FNextId++;
  FTimers[id] = TTimerEntry{interval, FNow + interval, std::move(onTick)};
  return id;
}

void TTestDispatcher::StopTimer(TTimerId id) { FTimers.erase(id); }

bool TTestDispatcher::RunOne() {
  TTask task;
  {
    std::lock_guard guard(FLock);
    if (FTasks.empty()) return false;
    task = std::move(FTasks.front());
    FTasks.pop_front();
  }
  task();
  return true;
}

void TTestDispatcher::RunPending() {
  while (RunOne()) {
  }
}

void TTestDispatcher::Pump() {
  if (RunOne()) {
    RunPending();
    return;
  }
  std::unique_lock guard(FLock);
  // Waits at most 5 ms for a post from another thread; the predicate covers a post made before the
  // wait and spurious wakeups.
  FPosted.wait_for(guard, std::chrono::milliseconds(5), [this] { return !FTasks.empty(); });
  guard.unlock();
  RunPending();
}

void TTestDispatcher::Advance(std::chrono::milliseconds by) {
  const auto target = FNow + by;
  RunPending();
  for (;;) {
    auto next = FTimers.end();
    for (auto it = FTimers.begin(); it != FTimers.end(); ++it) {
      // The strict < keeps the first of equal due times in map order, so the lowest id goes first.
      // Example: an interval of 100 and Advance(250) from 0 fire at 100 and 200, then the clock
      // ends at 250.
      if (it->second.Due <= target &&
          (next == FTimers.end() || it->second.Due < next->second.Due)) {
        next = it;
      }
    }
    if (next == FTimers.end()) break;
    FNow = next->second.Due;
    next->second.Due += next->second.Interval;
    // The tick may stop its own timer, so it runs from a copy.
    const TTask onTick = next->second.OnTick;
    onTick();
    RunPending();
  }
  FNow = target;
}
