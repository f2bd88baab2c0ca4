#include "transfer/WorkThread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/TickCount.h"

namespace {

int NiceOffset(TWorkThreadPriority priority) {
  switch (priority) {
    case wtpIdle:
      return 19;
    case wtpLowest:
      return 10;
    case wtpLower:
      return 5;
    case wtpNormal:
      return 0;
    case wtpHigher:
      return -5;
    case wtpHighest:
      return -10;
    case wtpTimeCritical:
      return -20;
  }
  return 0;
}

// On Linux the nice value belongs to each thread; this is the calling thread's.
int CurrentNice() {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);
  return errno == 0 ? nice : 0;
}

}  // namespace

TWorkThread::TWorkThread(TDispatcher& dispatcher, TWorkThreadSettings settings)
    : FDispatcher(dispatcher),
      FTick(settings.Tick ? std::move(settings.Tick) : GetTickCount),
      FMainThread(std::this_thread::get_id()),
      FBaseNice(CurrentNice()),
      FSynchronize(settings.Synchronize) {
  // Created suspended; the time until the first Resume is not counted either.
  FStartTime = FTick();
  FSuspendTime = FStartTime;
  FThread = std::thread([this] { Run(); });
  std::unique_lock guard(FLock);
  FWake.wait(guard, [this] { return FTid != 0; });
  // The thread inherited wtpNormal; a refused priority leaves it there.
  ApplyPriority(settings.Priority);
}

TWorkThread::~TWorkThread() {
  {
    std::lock_guard guard(FLock);
    FTerminated = true;
    FDestroying = true;
  }
  FWake.notify_all();
  WaitFor();
  FThread.join();
}

void TWorkThread::Resume() {
  {
    std::lock_guard guard(FLock);
    if (FFinished) return;
    if (!FSuspended) {
      FResumePending = true;
      return;
    }
    FSuspended = false;
    FStartTime += FTick() - FSuspendTime;
  }
  FWake.notify_all();
}

void TWorkThread::Suspend() {
  std::unique_lock guard(FLock);
  if (std::this_thread::get_id() != FWorkerId) {
    // The stop of the caller outweighs a resume the worker has not yet seen.
    FResumePending = false;
    MarkSuspended();
    return;
  }
  if (FResumePending) {
    FResumePending = false;
    return;
  }
  MarkSuspended();
  Park(guard);
}

void TWorkThread::CheckPoint() {
  std::unique_lock guard(FLock);
  if (std::this_thread::get_id() == FWorkerId) Park(guard);
}

int TWorkThread::WaitFor() {
  if (std::this_thread::get_id() == FMainThread) {
    FDispatcher.WaitWhile([this] { return !FFinished; });
  } else {
    std::unique_lock guard(FLock);
    FWake.wait(guard, [this] { return FFinished.load(); });
  }
  return 0;
}

bool TWorkThread::Suspended() const {
  std::lock_guard guard(FLock);
  return FSuspended;
}

bool TWorkThread::Parked() const {
  std::lock_guard guard(FLock);
  return FParked;
}

std::exception_ptr TWorkThread::ExitException() const {
  std::lock_guard guard(FLock);
  return FExitException;
}

TWorkThreadPriority TWorkThread::Priority() const {
  std::lock_guard guard(FLock);
  return FPriority;
}

bool TWorkThread::SetPriority(TWorkThreadPriority value) {
  std::lock_guard guard(FLock);
  return value == FPriority || ApplyPriority(value);
}

// Called under FLock. The worker sets FFinished under the same lock before it
// ends, so the id is never that of a thread that has gone (and may be reused).
bool TWorkThread::ApplyPriority(TWorkThreadPriority value) {
  if (!FFinished) {
    const int nice = std::clamp(FBaseNice + NiceOffset(value), -20, 19);
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(FTid.load()), nice) != 0) return false;
  }
  FPriority = value;
  return true;
}

void TWorkThread::Run() {
  {
    std::lock_guard guard(FLock);
    FWorkerId = std::this_thread::get_id();
    FTid = gettid();
  }
  FWake.notify_all();
  std::exception_ptr escaped;
  try {
    bool doContinue = true;
    float timeKey = 0;
    while (doContinue && BeginStep(timeKey)) ExecuteStep(timeKey, doContinue);
  } catch (...) {
    escaped = std::current_exception();
  }
  {
    std::lock_guard guard(FLock);
    FExitException = escaped;
  }
  if (OnTerminate) {
    try {
      OnTerminate(*this);
    } catch (...) {
      // The thread ends either way, and there is no one left to tell.
    }
  }
  {
    std::lock_guard guard(FLock);
    FFinished = true;
  }
  FWake.notify_all();
}

// The safe point between two steps: a requested suspension takes effect here.
bool TWorkThread::BeginStep(float& timeKey) {
  std::unique_lock guard(FLock);
  if (FTerminated) return false;
  Park(guard);
  if (FTerminated) return false;
  // Resumes from before this point are answered by the step that starts now.
  FResumePending = false;
  timeKey = static_cast<float>(FTick() - FStartTime) * 0.001f;
  return true;
}

void TWorkThread::ExecuteStep(float timeKey, bool& doContinue) {
  if (!FSynchronize) {
    CallExecute(timeKey, doContinue);
    return;
  }
  struct TCall {
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    bool Continue = false;
    std::exception_ptr Error;
  };
  auto call = std::make_shared<TCall>();
  // Not through a TPostGuard: this thread waits for the task, so its owner
  // cannot end before the task has run.
  FDispatcher.Post([this, call, timeKey, mainContinue = doContinue]() mutable {
    std::exception_ptr error;
    try {
      CallExecute(timeKey, mainContinue);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard guard(call->Lock);
    call->Continue = mainContinue;
    call->Error = error;
    call->Finished = true;
    call->Done.notify_all();
  });
  std::unique_lock guard(call->Lock);
  call->Done.wait(guard, [&call] { return call->Finished; });
  doContinue = call->Continue;
  if (call->Error) std::rethrow_exception(call->Error);
}

void TWorkThread::CallExecute(float timeKey, bool& doContinue) {
  if (OnExecute) OnExecute(*this, timeKey, doContinue);
}

void TWorkThread::MarkSuspended() {
  if (FSuspended) return;
  FSuspended = true;
  FSuspendTime = FTick();
}

void TWorkThread::Park(std::unique_lock<std::mutex>& guard) {
  if (!FSuspended) return;
  FParked = true;
  FWake.wait(guard, [this] { return !FSuspended || FDestroying; });
  FParked = false;
  // The worker looks at its work afresh after waking; earlier resumes are spent.
  FResumePending = false;
}
