#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "platform/Dispatcher.h"

// A text both threads read and write, such as the modem status line or the
// entry name of the active connection. A view may follow its changes on the
// main thread, in the order they were made.
class TSharedText {
 public:
  explicit TSharedText(TDispatcher* dispatcher = nullptr) : FDispatcher(dispatcher) {}

  std::string Get() const {
    std::lock_guard guard(FLock);
    return FText;
  }

  void Set(const std::string& text) {
    std::lock_guard guard(FLock);
    FText = text;
    if (FDispatcher != nullptr) {
      FDispatcher->Post([this, text] {
        if (OnChange) OnChange(text);
      });
    }
  }

  // Called on the main thread after each change.
  std::function<void(const std::string&)> OnChange;

 private:
  TDispatcher* FDispatcher;
  mutable std::mutex FLock;
  std::string FText;
};
