/*
 * Delivers SIGTERM, SIGINT and SIGHUP through a signalfd read on a dedicated thread instead of
 * through asynchronous handlers. The thread polls the signalfd alongside an eventfd that the
 * destructor writes to, so it can be stopped and joined.
 */
#include "platform/ShutdownSignals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

sigset_t ShutdownSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void BlockShutdownSignals() {
  const sigset_t set = ShutdownSet();
  // The mask applies to the calling thread, and threads created afterwards inherit it.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TShutdownSignalWatcher::TShutdownSignalWatcher(std::function<void(int)> onSignal)
    : FOnSignal(std::move(onSignal)) {
  const sigset_t set = ShutdownSet();
  const int signalFd = ::signalfd(-1, &set, SFD_CLOEXEC);
  FWakeFd = ::eventfd(0, EFD_CLOEXEC);
  FThread = std::thread([this, signalFd] {
    pollfd fds[2] = {{signalFd, POLLIN, 0}, {FWakeFd, POLLIN, 0}};
    // A poll interrupted by EINTR is retried; any other poll error ends the thread.
    while (::poll(fds, 2, -1) >= 0 || errno == EINTR) {
      // The wake fd is checked first, so a stop request wins over a pending signal.
      if (fds[1].revents != 0) break;
      signalfd_siginfo info{};
      if ((fds[0].revents & POLLIN) != 0 &&
          ::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        FOnSignal(static_cast<int>(info.ssi_signo));
      }
    }
    ::close(signalFd);
  });
}

TShutdownSignalWatcher::~TShutdownSignalWatcher() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(FWakeFd, &one, sizeof one);
  // The join comes before the close, so the thread never polls a closed descriptor.
  FThread.join();
  ::close(FWakeFd);
}
