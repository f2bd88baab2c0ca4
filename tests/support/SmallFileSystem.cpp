#include "support/SmallFileSystem.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

std::string MountSmallTmpfs(const std::string& folder, std::size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
              options.c_str()) == 0) {
    return "";
  }
  return std::string("mount tmpfs: ") + std::strerror(errno);
}

TSmallFileSystem::TSmallFileSystem(std::size_t bytes) : FProblem(MountSmallTmpfs(Path(), bytes)) {}

TSmallFileSystem::~TSmallFileSystem() {
  // Lazily, so that a file a test left open cannot keep it mounted.
  if (Mounted()) ::umount2(Path().c_str(), MNT_DETACH);
}
