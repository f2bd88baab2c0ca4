#pragma once

#include <cstddef>
#include <string>

#include "support/TempDir.h"

// Mounts a tmpfs of the given size over the folder: the reason it could not
// (mounting needs root, CAP_SYS_ADMIN), empty once mounted.
std::string MountSmallTmpfs(const std::string& folder, std::size_t bytes);

// A tmpfs of a few pages over a fresh folder, unmounted and removed when it
// goes: a file system that is full after the first few kilobytes. Mounting
// needs root (CAP_SYS_ADMIN); where it is not permitted, Mounted() is false and
// Problem() says why, so a test can skip with a clear message.
class TSmallFileSystem {
 public:
  explicit TSmallFileSystem(std::size_t bytes = 64 << 10);
  ~TSmallFileSystem();
  TSmallFileSystem(const TSmallFileSystem&) = delete;
  TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

  bool Mounted() const { return FProblem.empty(); }
  const std::string& Problem() const { return FProblem; }
  // The mounted folder with a trailing "/".
  const std::string& Path() const { return FFolder.Path(); }

 private:
  TTempDir FFolder;
  std::string FProblem;
};
