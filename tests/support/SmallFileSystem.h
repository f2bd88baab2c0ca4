#pragma once

#include <cstddef>
#include <string>

#include "support/TempDir.h"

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

  bool Mounted() const { return FMounted; }
  const std::string& Problem() const { return FProblem; }
  // The mounted folder with a trailing "/".
  const std::string& Path() const { return FFolder.Path(); }

 private:
  TTempDir FFolder;
  bool FMounted = false;
  std::string FProblem;
};
