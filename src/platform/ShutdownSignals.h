#pragma once

#include <functional>
#include <thread>

// SIGTERM, SIGINT and SIGHUP (a station's power-down, a service manager, a
// closed terminal) are turned into one call of a handler on a thread of their
// own, so the program shuts down through its ordinary path instead of dying.
//
// BlockShutdownSignals must run in main before any thread exists, so that no
// thread but the watcher receives them.
void BlockShutdownSignals();

class TShutdownSignalWatcher {
 public:
  // onSignal runs on the watcher thread, once per signal received.
  explicit TShutdownSignalWatcher(std::function<void(int)> onSignal);
  ~TShutdownSignalWatcher();
  TShutdownSignalWatcher(const TShutdownSignalWatcher&) = delete;
  TShutdownSignalWatcher& operator=(const TShutdownSignalWatcher&) = delete;

 private:
  std::function<void(int)> FOnSignal;
  int FWakeFd = -1;  // written by the destructor to end the watcher
  std::thread FThread;
};
