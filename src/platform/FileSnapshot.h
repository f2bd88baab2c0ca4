#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <system_error>

// A file as it was when it was opened. The staged files are replaced by rename,
// never rewritten in place, so an open descriptor keeps the content it found
// while the next one is written beside it: a delivery takes a snapshot under
// the staging lock and sends it afterwards, and the writers never wait for a
// delivery.
class TFileSnapshot {
 public:
  // Opens a regular file for reading; Valid() tells whether that worked.
  explicit TFileSnapshot(const std::string& path);
  ~TFileSnapshot();
  TFileSnapshot(const TFileSnapshot&) = delete;
  TFileSnapshot& operator=(const TFileSnapshot&) = delete;

  bool Valid() const { return FDescriptor >= 0; }
  int Descriptor() const { return FDescriptor; }
  std::uint64_t Size() const { return FSize; }
  const std::string& Path() const { return FPath; }
  // The system's reason when the file could not be opened.
  int Error() const { return FError; }

 private:
  std::string FPath;
  int FDescriptor = -1;
  std::uint64_t FSize = 0;
  int FError = 0;
};

// Copies the snapshot to destination so that a reader of the destination never
// sees a half-written file (ReplaceFileWith). Stops, leaving the destination
// as it was, when stop is set (operation_canceled). The system's reason on any
// failure, with no temporary file left behind.
std::error_code CopySnapshotAtomic(const TFileSnapshot& source, const std::string& destination,
                                   const std::atomic<bool>& stop);
