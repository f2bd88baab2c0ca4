#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Dispatcher.h"
#include "platform/PostGuard.h"

// A text both threads read and write, such as the modem status line or the
// entry name of the active connection. A view may follow its changes on the
// main thread, in the order they were made.
class TSharedText {
 public:
  explicit TSharedText(TDispatcher* dispatcher = nullptr)
      : FPosts(dispatcher != nullptr ? std::make_unique<TPostGuard>(*dispatcher) : nullptr) {}

  std::string Get() const {
    std::lock_guard guard(FLock);
    return FText;
  }

  void Set(const std::string& text) {
    std::lock_guard guard(FLock);
    FText = text;
    if (FPosts) {
      FPosts->Post([this, text] {
        if (OnChange) OnChange(text);
      });
    }
  }

  // Called on the main thread after each change.
  std::function<void(const std::string&)> OnChange;

 private:
  std::unique_ptr<TPostGuard> FPosts;  // none: nobody follows the changes
  mutable std::mutex FLock;
  std::string FText;
};
