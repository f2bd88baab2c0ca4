#include "platform/PostGuard.h"

#include <utility>

namespace {
// The task, to run only if its guard still lives when the main thread gets to it.
TDispatcher::TTask Guarded(std::weak_ptr<const bool> alive, TDispatcher::TTask task) {
  return [alive = std::move(alive), task = std::move(task)] {
    if (alive.lock()) task();
  };
}
}  // namespace

TPostGuard::TPostGuard(TDispatcher& dispatcher) : FDispatcher(dispatcher) {}

void TPostGuard::Post(TDispatcher::TTask task) const {
  FDispatcher.Post(Guarded(FAlive, std::move(task)));
}

TPostGuard::TPoster TPostGuard::Poster() const {
  return [&dispatcher = FDispatcher, alive = std::weak_ptr<const bool>(FAlive)](
             TDispatcher::TTask task) { dispatcher.Post(Guarded(alive, std::move(task))); };
}
