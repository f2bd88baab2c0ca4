#pragma once

#include <signal.h>

#include <cstdint>
#include <string>

// While alive, the calling thread blocks the stop signals and the process
// ignores SIGPIPE, as the program does; a child started meanwhile must not
// keep either.
class TInheritedSignals {
 public:
  TInheritedSignals() {
    sigset_t stop;
    sigemptyset(&stop);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stop, signal);
    ::pthread_sigmask(SIG_BLOCK, &stop, &FMask);
    FPipe = ::signal(SIGPIPE, SIG_IGN);
  }
  ~TInheritedSignals() {
    ::signal(SIGPIPE, FPipe);
    ::pthread_sigmask(SIG_SETMASK, &FMask, nullptr);
  }
  TInheritedSignals(const TInheritedSignals&) = delete;
  TInheritedSignals& operator=(const TInheritedSignals&) = delete;

  // The bits of a "SigBlk:" or "SigIgn:" line of /proc/<pid>/status.
  static std::uint64_t Mask(const std::string& status, const std::string& field) {
    const auto at = status.find(field + ":");
    if (at == std::string::npos) return ~0ULL;
    return std::stoull(status.substr(at + field.size() + 1), nullptr, 16);
  }
  static constexpr std::uint64_t Bit(int signal) { return 1ULL << (signal - 1); }

 private:
  sigset_t FMask;
  void (*FPipe)(int) = SIG_DFL;
};
