#include "support/SmallFileSystem.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

TSmallFileSystem::TSmallFileSystem(std::size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  FMounted = ::mount("tmpfs", Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                     options.c_str()) == 0;
  if (!FMounted) FProblem = std::string("mount tmpfs: ") + std::strerror(errno);
}

TSmallFileSystem::~TSmallFileSystem() {
  // Lazily, so that a file a test left open cannot keep it mounted.
  if (FMounted) ::umount2(Path().c_str(), MNT_DETACH);
}
