#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/Dispatcher.h"

// Thread priorities, applied as the thread's nice value relative to the nice
// value of the thread that created the component:
//   wtpIdle +19, wtpLowest +10, wtpLower +5, wtpNormal 0, wtpHigher -5,
//   wtpHighest -10, wtpTimeCritical -20, clamped to the range -20..19.
// Without the privilege to lower a nice value, only wtpNormal and the lower
// priorities can be taken, and a lowered priority cannot be raised again.
enum TWorkThreadPriority {
  wtpIdle,
  wtpLowest,
  wtpLower,
  wtpNormal,
  wtpHigher,
  wtpHighest,
  wtpTimeCritical
};

class TWorkThread;

// Sender, seconds since the thread started with suspended time left out, and
// Continue (true on entry; the handler clears it to end the thread).
using TWorkThreadEvent = std::function<void(TWorkThread& Sender, float TimeKey, bool& Continue)>;
using TWorkThreadNotify = std::function<void(TWorkThread& Sender)>;

// The properties a component is created with.
struct TWorkThreadSettings {
  TWorkThreadPriority Priority = wtpIdle;
  // Each execute step runs on the main thread through the dispatcher.
  bool Synchronize = true;
  // Milliseconds of a wrapping tick counter; tests put in a clock of their own.
  std::function<std::uint32_t()> Tick;
};

// Owns one thread that calls OnExecute over and over until the handler clears
// Continue, the component is told to terminate, or an exception escapes.
//
// Created on the main thread, with the thread already started but suspended.
// Assign OnExecute and OnTerminate before the first Resume.
//
// Suspend and resume are a flag under a mutex and a condition variable:
// - Suspend called by the handler on the worker thread parks the worker there
//   and returns after the next Resume.
// - Suspend called from any other thread is a request: the worker parks at its
//   next safe point, before its next execute step or where the handler calls
//   CheckPoint, never in the middle of the handler's own work (and so never
//   while the handler holds one of its locks).
// - A Resume that finds the worker running is remembered until the worker's
//   next execute step begins; a self-suspension in between returns at once.
//   So a producer appends its work and then calls Resume unconditionally: a
//   worker that had already found the queue empty and is about to suspend
//   itself does not sleep on the new work.
// - Suspended tells that a suspension is due; Parked, that the worker has
//   reached it and waits, so nothing of the handler runs until a Resume (or
//   the destruction).
//
// Terminate only sets Terminated; a suspended worker stays parked. Destruction
// ends the thread in any state: it sets Terminated, wakes the worker if it is
// parked (Suspend and CheckPoint then return at once and the handler should
// return when Terminated is set), waits as WaitFor does and joins. Nothing runs
// on the thread after destruction. Never destroy the component from its own
// thread, and destroy it before anything its handlers use.
class TWorkThread {
 public:
  explicit TWorkThread(TDispatcher& dispatcher, TWorkThreadSettings settings = {});
  ~TWorkThread();
  TWorkThread(const TWorkThread&) = delete;
  TWorkThread& operator=(const TWorkThread&) = delete;

  TWorkThreadEvent OnExecute;
  // Called on the worker thread when its loop ends, however it ends.
  TWorkThreadNotify OnTerminate;

  void Resume();
  void Suspend();
  // For the handler on the worker thread: parks here if a suspension has been
  // requested from another thread. Does nothing on any other thread.
  void CheckPoint();
  void Terminate() { FTerminated = true; }
  // Waits until the thread has ended and returns its exit code (always 0). On
  // the main thread the wait keeps the dispatcher's events flowing. A suspended
  // worker ends only after it is resumed.
  int WaitFor();

  bool Suspended() const;
  // True while the worker waits in a suspension: at a safe point or in a
  // Suspend of its own.
  bool Parked() const;
  bool Terminated() const { return FTerminated; }
  bool Finished() const { return FFinished; }
  // The exception that escaped OnExecute and ended the thread, if one did.
  std::exception_ptr ExitException() const;

  TWorkThreadPriority Priority() const;
  // Applies the priority to the running thread. False, with Priority unchanged
  // and the thread running as before, when the system refuses it.
  bool SetPriority(TWorkThreadPriority value);

  bool Synchronize() const { return FSynchronize; }
  void SetSynchronize(bool value) { FSynchronize = value; }

  // The kernel's id of the thread.
  pid_t ThreadId() const { return FTid; }

 private:
  void Run();
  bool BeginStep(float& timeKey);
  void ExecuteStep(float timeKey, bool& doContinue);
  void CallExecute(float timeKey, bool& doContinue);
  void MarkSuspended();
  void Park(std::unique_lock<std::mutex>& guard);
  bool ApplyPriority(TWorkThreadPriority value);

  TDispatcher& FDispatcher;
  const std::function<std::uint32_t()> FTick;
  const std::thread::id FMainThread;
  const int FBaseNice;

  mutable std::mutex FLock;
  std::condition_variable FWake;
  // Guarded by FLock.
  bool FSuspended = true;
  bool FResumePending = false;
  bool FDestroying = false;
  bool FParked = false;
  std::uint32_t FStartTime = 0;
  std::uint32_t FSuspendTime = 0;
  TWorkThreadPriority FPriority = wtpNormal;
  std::thread::id FWorkerId;
  std::exception_ptr FExitException;

  std::atomic<pid_t> FTid{0};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FSynchronize;
  std::thread FThread;
};
