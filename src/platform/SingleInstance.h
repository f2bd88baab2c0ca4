#pragma once

#include <string>

// Holds an exclusive lock on a file for the life of the process; the kernel
// releases it if the process dies, so a crash never blocks the next start.
class TSingleInstanceGuard {
 public:
  explicit TSingleInstanceGuard(const std::string& lockFile);
  ~TSingleInstanceGuard();
  TSingleInstanceGuard(const TSingleInstanceGuard&) = delete;
  TSingleInstanceGuard& operator=(const TSingleInstanceGuard&) = delete;

  // False when another process holds the lock.
  bool Acquired() const { return FAcquired; }

 private:
  int FFd = -1;
  bool FAcquired = false;
};
