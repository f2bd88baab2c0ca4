#pragma once

#include <chrono>
#include <string>

// Holds an exclusive lock on a file for the life of the process; the kernel
// releases it if the process dies, so a crash never blocks the next start.
//
// A copy that is closing says so with a second lock on the same file (a shared
// open-file-description lock on its first byte, which never meets the flock of
// the first on Linux), taken by MarkClosing and released by the kernel with
// the first, at exit or at a crash: nothing is left behind that could be
// stale. A start that finds the lock held waits while its holder is closing,
// at most closingWait, and takes the lock once it is released; a start that
// finds the holder running and not closing gives up at once.
class TSingleInstanceGuard {
 public:
  explicit TSingleInstanceGuard(const std::string& lockFile,
                                std::chrono::milliseconds closingWait = std::chrono::seconds(15));
  ~TSingleInstanceGuard();
  TSingleInstanceGuard(const TSingleInstanceGuard&) = delete;
  TSingleInstanceGuard& operator=(const TSingleInstanceGuard&) = delete;

  // False when another process holds the lock.
  bool Acquired() const { return FAcquired; }
  // Not acquired, and the holder was still closing when the wait ran out.
  bool HolderStillClosing() const { return FHolderClosing; }

  // Tells the starts to come that this copy is closing: they wait for it
  // instead of ending. From any thread, any number of times.
  void MarkClosing();

 private:
  int FFd = -1;
  bool FAcquired = false;
  bool FHolderClosing = false;
};
