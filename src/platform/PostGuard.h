#pragma once

#include <functional>
#include <memory>

#include "platform/Dispatcher.h"

// The one rule for tasks posted to the main thread by an object that may be
// destroyed before they run: the object holds a TPostGuard and posts through
// it, so its tasks may capture `this`. A task whose guard is gone by the time
// the main thread reaches it is dropped. The check and the task both run on
// the main thread, where the owners are destroyed, so nothing can end the
// owner between them.
//
// Exempt: a post whose poster waits for the task to finish (the worker's
// synchronised step), since the poster keeps the owner alive meanwhile.
class TPostGuard {
 public:
  using TPoster = std::function<void(TDispatcher::TTask task)>;

  explicit TPostGuard(TDispatcher& dispatcher);
  TPostGuard(const TPostGuard&) = delete;
  TPostGuard& operator=(const TPostGuard&) = delete;

  // Callable from any thread.
  void Post(TDispatcher::TTask task) const;

  // Posts like Post but may be kept past the guard's end: for callbacks handed
  // to another thread that can fire after the owner is gone.
  TPoster Poster() const;

 private:
  TDispatcher& FDispatcher;
  std::shared_ptr<const bool> FAlive = std::make_shared<const bool>(true);
};
