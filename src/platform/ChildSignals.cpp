/*
 * Resets in a child the signals this process ignores or blocks, either directly after fork or
 * through posix_spawn attributes that the spawn applies.
 */
#include "platform/ChildSignals.h"

#include <signal.h>

namespace {

constexpr int kDefaulted[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE};

}  // namespace

void ResetSignalsInChild() {
  for (const int signal : kDefaulted) ::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

void SetChildSignals(posix_spawnattr_t& attributes) {
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaulted;
  sigemptyset(&defaulted);
  for (const int signal : kDefaulted) sigaddset(&defaulted, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaulted);
  // Without these flags posix_spawn ignores the mask and the default set stored above.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}
