#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

namespace {

bool TakeLock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// The closing mark: the first byte of the lock file.
struct flock ClosingMark(short type) {
  struct flock mark {};
  mark.l_type = type;
  mark.l_whence = SEEK_SET;
  mark.l_start = 0;
  mark.l_len = 1;
  return mark;
}

// Does another open file of the lock hold the closing mark?
bool MarkedClosing(int fd) {
  struct flock probe = ClosingMark(F_WRLCK);
  return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

}  // namespace

TSingleInstanceGuard::TSingleInstanceGuard(const std::string& lockFile,
                                           std::chrono::milliseconds closingWait) {
  FFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // A lock file that another user made, and this one may only read, locks
  // all the same.
  if (FFd < 0) FFd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
  // Without a lock file there is nothing to guard with; the program then runs
  // rather than refusing to start.
  if (FFd < 0) {
    FAcquired = true;
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + closingWait;
  for (;;) {
    if (TakeLock(FFd)) break;
    const bool closing = MarkedClosing(FFd);
    // The holder may have ended between the two looks, and its mark with it:
    // the lock is tried once more before "not closing" is believed.
    if (TakeLock(FFd)) break;
    if (!closing) return;
    if (std::chrono::steady_clock::now() >= deadline) {
      FHolderClosing = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  FAcquired = true;
}

TSingleInstanceGuard::~TSingleInstanceGuard() {
  if (FFd >= 0) ::close(FFd);
}

void TSingleInstanceGuard::MarkClosing() {
  if (FFd < 0 || !FAcquired) return;
  struct flock mark = ClosingMark(F_RDLCK);
  ::fcntl(FFd, F_OFD_SETLK, &mark);
}
