#pragma once

#include <cstddef>
#include <memory>
#include <string>

// A folder whose file system runs out of room when a test says so, for the
// log's file. Two kinds, each showing a real failed write:
// - Tmpfs: a small tmpfs of its own mounted on the folder (root only; skipped
//   where the mount is refused). A filler file takes every free page: a file
//   can still grow to the end of its last page, then writes fail with ENOSPC.
// - FileSizeLimit: a plain folder under RLIMIT_FSIZE, with SIGXFSZ ignored so
//   that a write past the limit fails with EFBIG instead of ending the test.
//   It holds for every file, so "room" is what one file can still grow by.
class TFullDisk {
 public:
  enum class TKind { Tmpfs, FileSizeLimit };

  // The folder must exist and be empty.
  static std::unique_ptr<TFullDisk> Make(TKind kind, const std::string& folder);
  virtual ~TFullDisk() = default;

  // Why this disk cannot be had here; empty when it can.
  virtual std::string Unavailable() const = 0;
  // The step in which a file takes room (a page of tmpfs, a byte under the limit).
  virtual std::size_t Granule() const = 0;
  // Leaves no room but what `file` can still grow by without new room: room
  // bytes under the limit; up to the end of its last page on tmpfs (the test
  // makes that room bytes beforehand). Returns the room left.
  virtual std::size_t Fill(const std::string& file, std::size_t room) = 0;
  // Gives back bytes (a multiple of the granule) of room, or all of it.
  virtual void Free(std::size_t bytes) = 0;
  virtual void FreeAll() = 0;
  // The system's reason for a write that finds no room.
  virtual std::string Reason() const = 0;
};
