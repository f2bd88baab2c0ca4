#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TSingleInstanceGuard::TSingleInstanceGuard(const std::string& lockFile) {
  FFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // Without a lock file (read-only folder) there is nothing to guard with;
  // the program then runs rather than refusing to start.
  FAcquired = FFd < 0 || ::flock(FFd, LOCK_EX | LOCK_NB) == 0;
}

TSingleInstanceGuard::~TSingleInstanceGuard() {
  if (FFd >= 0) ::close(FFd);
}
