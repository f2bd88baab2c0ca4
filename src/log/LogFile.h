#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

// "Log.txt" kept as the log is written, so that a kill or a power cut loses no
// more than the last second: every line is appended at once (cp1251, CR LF),
// and what was appended is flushed to the disk by Sync, which the log calls
// every second. The file is replaced by the kept lines when it is opened, when
// it has grown to twice the limit, and at close.
//
// Only a regular file is read, and only its last kMaxTailBytes: a link to a
// device, a FIFO or a huge file must not hang or flood the start. A file that
// exists but cannot be read, or is marked read-only, is never replaced.
class TLogFile {
 public:
  static constexpr std::size_t kMaxTailBytes = 4u << 20;

  explicit TLogFile(std::string path) : FPath(std::move(path)) {}
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // The lines at the end of the file; empty when it is missing or no regular
  // file. Sets Problem() when the file is there but may not be written.
  std::vector<std::string> ReadTail();
  // Replaces the file with the lines and keeps it open for appending. False
  // (with Problem() set) when it may not or cannot be written.
  bool Rewrite(const std::vector<std::string>& lines);
  // Appends one line; false (with Problem() set) when it cannot.
  bool Append(const std::string& line);
  // Flushes to the disk what was appended since the last flush.
  void Sync();
  void Close();

  bool IsOpen() const { return FDescriptor >= 0; }
  const std::string& Path() const { return FPath; }
  std::size_t LinesInFile() const { return FLinesInFile; }
  // Why the file is not written, for the operator; empty while it is.
  const std::string& Problem() const { return FProblem; }

 private:
  void Fail(const std::string& what, const std::error_code& reason);

  std::string FPath;
  int FDescriptor = -1;
  bool FKeepFile = false;  // there, but unreadable or read-only: left as it is
  bool FDirty = false;
  std::size_t FLinesInFile = 0;
  std::string FProblem;
};
