#include "platform/PostGuard.h"

#include <utility>

TPostGuard::TPostGuard(TDispatcher& dispatcher) : FDispatcher(dispatcher) {}

void TPostGuard::Post(TDispatcher::TTask task) const { Poster()(std::move(task)); }

TPostGuard::TPoster TPostGuard::Poster() const {
  return [&dispatcher = FDispatcher,
          alive = std::weak_ptr<const bool>(FAlive)](TDispatcher::TTask task) {
    dispatcher.Post([alive, task = std::move(task)] {
      if (alive.lock()) task();
    });
  };
}
