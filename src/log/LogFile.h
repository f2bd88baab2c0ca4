#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

// "Log.txt" kept as the log is written, so that a kill or a power cut loses no
// more than the last second: every line is appended at once (cp1251, CR LF),
// and what was appended is flushed to the disk by Sync, which the log calls
// every second. The file is replaced by the kept lines when it is opened, when
// it has grown to twice the limit, and at close; where it cannot be replaced
// (no room for a second copy), it is appended to as it is.
//
// A symbolic link is followed: the log is kept at its final target (made
// there when missing). A FIFO there is written to, never read nor replaced;
// a device or a folder there is left alone. Only a regular file is read, and
// only its last kMaxTailBytes, each line cut at kMaxLineBytes: a huge file
// must not flood the start. A file that exists but cannot be read, is marked
// read-only or may not be written by this user is never replaced. A file made
// anew is no wider than 0644 and the umask allow; a replaced one keeps its
// mode, 0644 at most.
//
// A line the file does not take is no reason to stop: the next Append tries
// again (the log hands it the lines the file lacks), and a line the disk took
// only in part is taken back, so the file never holds a torn line of its own
// making. A torn last line found in the file (one without its line end) is no
// line of the log: it is not read, and it is cut off the file.
class TLogFile {
 public:
  static constexpr std::size_t kMaxTailBytes = 4u << 20;
  // Far above the longest line the log writes (a little over 1000 bytes).
  static constexpr std::size_t kMaxLineBytes = 4096;

  explicit TLogFile(std::string path) : FPath(std::move(path)) {}
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // The whole lines at the end of the file; empty when it is missing or no
  // regular file. Sets Problem() when the file is there but may not be written.
  std::vector<std::string> ReadTail();
  // Opens the file for appending, first replacing it with the lines (see
  // Rewrite); a FIFO is only opened. Problem() tells why it cannot be.
  void Open(const std::vector<std::string>& lines);
  // Replaces the file with the lines and keeps it open for appending. False
  // when it was not replaced: a FIFO, a file that may not be written, or a
  // failure. After a failure the file as it is stays open for appending (cut
  // of its torn last line when it is opened now) where it can, the failure
  // told once on stderr; otherwise Problem() tells why.
  bool Rewrite(const std::vector<std::string>& lines);
  // Appends one line, opening the file first when it is not open; false (with
  // Problem() set) when the line is not in the file.
  bool Append(const std::string& line);
  // Flushes to the disk what was appended since the last flush.
  void Sync();
  void Close();

  bool IsOpen() const { return FDescriptor >= 0; }
  const std::string& Path() const { return FPath; }
  std::size_t LinesInFile() const { return FLinesInFile; }
  // Why the file is not written, for the operator; empty while it is (again).
  const std::string& Problem() const { return FProblem; }

 private:
  enum class TKind { Unknown, File, Fifo, Other };

  // Finds what stands at the link's target, once.
  void Inspect();
  // The file is there but is never written: the reason goes to Problem().
  void Keep(std::string problem);
  // The first reason of a failure, until a write succeeds again.
  void NoteProblem(const std::string& what, const std::error_code& reason);
  std::error_code OpenForAppend();

  std::string FPath;
  std::string FTarget;  // the file FPath names once its links are followed
  TKind FKind = TKind::Unknown;
  bool FKeep = false;  // there, but unreadable or not to be written: left as it is
  int FDescriptor = -1;
  bool FDirty = false;
  std::size_t FLinesInFile = 0;
  // A torn last line seen by ReadTail: the file's size then, and where its
  // whole lines end. Cut off when the file is opened for appending unchanged.
  off_t FSizeRead = -1;
  off_t FWholeLinesEnd = -1;
  std::string FProblem;
  bool FNotCutTold = false;  // a failed replacement was told, none succeeded since
};
