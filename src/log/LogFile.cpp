#include "log/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string_view>

#include "platform/Cp1251.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/TextLines.h"

namespace {

// The process's umask as the system reports it: reading it with umask() would
// change it for a moment under the other threads. 022 where it is not told.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// The mode of the file that replaces the log: the old file's, or what the
// umask allows a new one; never wider than 0644.
mode_t LogFileMode(const std::string& path) {
  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? old.st_mode : ~CurrentUmask();
  return mode & 0644;
}

// The lines of the text, each cut at the bound (cp1251 in, UTF-8 out).
std::vector<std::string> BoundedLines(std::string_view text) {
  std::vector<std::string> lines = SplitLines(text);
  for (std::string& line : lines) {
    if (line.size() > TLogFile::kMaxLineBytes) {
      line.resize(TLogFile::kMaxLineBytes);
      line += '\x85';  // "…"
    }
    line = Cp1251ToUtf8(line);
  }
  return lines;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

TLogFile::~TLogFile() { Close(); }

void TLogFile::Keep(std::string problem) {
  FKeep = true;
  if (FProblem.empty()) FProblem = std::move(problem);
}

void TLogFile::NoteProblem(const std::string& what, const std::error_code& reason) {
  if (FProblem.empty()) FProblem = what + " \"" + FPath + "\": " + reason.message();
}

void TLogFile::Inspect() {
  if (FKind != TKind::Unknown) return;
  FTarget = FinalLinkTarget(FPath);
  struct stat info {};
  if (::stat(FTarget.c_str(), &info) != 0) {
    FKind = TKind::File;  // made at the first write when missing
    if (errno != ENOENT)
      Keep("Файл журнала не прочитан \"" + FPath + "\": " + LastSystemError().message());
    return;
  }
  if (S_ISFIFO(info.st_mode)) {
    FKind = TKind::Fifo;
    // A FIFO whose reader has gone answers a write with SIGPIPE, which would
    // end the program; the write is to fail instead (as on a TLS connection).
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
    return;
  }
  if (!S_ISREG(info.st_mode)) {
    // A device is not opened at all (opening a serial line alone may raise
    // its modem lines), a folder cannot be written.
    FKind = TKind::Other;
    Keep("Файл журнала — не обычный файл и не канал \"" + FPath + "\"");
    return;
  }
  FKind = TKind::File;
  // The read-only mark is honoured even as root, who may write all the same;
  // access() tells who else may not, and why (a read-only file system).
  if ((info.st_mode & 0222) == 0) {
    Keep("Файл журнала только для чтения \"" + FPath + "\"");
  } else if (::access(FTarget.c_str(), W_OK) != 0) {
    Keep("Файл журнала не записан \"" + FPath + "\": " + LastSystemError().message());
  }
}

std::vector<std::string> TLogFile::ReadTail() {
  Inspect();
  if (FKind != TKind::File) return {};
  // Not blocking on open: a FIFO put in its place since would wait for a writer.
  const int fd = ::open(FTarget.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT)
      Keep("Файл журнала не прочитан \"" + FPath + "\": " + LastSystemError().message());
    return {};
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return {};
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  // One byte before the bound too: it tells whether the first line is whole.
  const std::size_t start = size > kMaxTailBytes ? size - kMaxTailBytes - 1 : 0;
  std::string content(size - start, '\0');
  std::size_t got = 0;
  while (got < content.size()) {
    const ssize_t n =
        ::pread(fd, content.data() + got, content.size() - got, static_cast<off_t>(start + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  content.resize(got);

  // A line the bound cut through has lost its beginning, and a last line
  // without its line end (left by a write cut short) its end: neither is a
  // line of the log. A tail without any line end holds no line at all.
  std::size_t from = 0;
  bool wholeLinesKnown = true;  // where the whole lines end
  if (start > 0) {
    const std::size_t end = content.find_first_of("\r\n");
    wholeLinesKnown = end != std::string::npos;
    from = wholeLinesKnown ? end + 1 : content.size();
    if (from < content.size() && content[from - 1] == '\r' && content[from] == '\n') ++from;
  }
  std::size_t to = content.size();
  while (to > from && !IsLineEnd(content[to - 1])) --to;
  if (to < content.size() && wholeLinesKnown) {
    FSizeRead = static_cast<off_t>(start + content.size());
    FWholeLinesEnd = static_cast<off_t>(start + to);
  }
  return BoundedLines(std::string_view(content).substr(from, to - from));
}

std::error_code TLogFile::OpenForAppend() {
  if (FKind == TKind::Fifo) {
    // Without a reader the open fails (ENXIO) rather than waits; the writes
    // do not wait either: a full pipe takes the line at a later try.
    FDescriptor = ::open(FTarget.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return FDescriptor < 0 ? LastSystemError() : std::error_code();
  }
  // 0644: the umask narrows a file made here.
  const int fd =
      ::open(FTarget.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return LastSystemError();
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::make_error_code(std::errc::invalid_argument);
  }
  if (info.st_size == FSizeRead && FWholeLinesEnd < FSizeRead) {
    // Cut where the last whole line ends; a cut frees space, it needs none.
    static_cast<void>(::ftruncate(fd, FWholeLinesEnd));
  }
  FSizeRead = FWholeLinesEnd = -1;
  FDescriptor = fd;
  return {};
}

void TLogFile::Open(const std::vector<std::string>& lines) {
  Inspect();
  if (FKind == TKind::Fifo) {
    if (const std::error_code error = OpenForAppend()) NoteProblem("Файл журнала не открыт", error);
    return;
  }
  Rewrite(lines);
}

bool TLogFile::Rewrite(const std::vector<std::string>& lines) {
  Inspect();
  if (FKeep || FKind != TKind::File) return false;
  const std::string content = TextFileContent(lines);
  const mode_t mode = LogFileMode(FTarget);
  const std::error_code error = ReplaceFileWith(FTarget, [&content, mode](int fd) {
    if (::fchmod(fd, mode) != 0) return LastSystemError();
    if (const std::error_code failed = WriteAll(fd, content)) return failed;
    return ::fsync(fd) == 0 ? std::error_code() : LastSystemError();
  });
  if (error) {
    // Not replaced (a full disk has no room for a second copy, a folder may
    // not be written): the file as it is takes the lines that follow, and
    // is cut at a later try. That is no reason to keep the log in memory.
    if (!IsOpen()) {
      if (OpenForAppend()) {
        NoteProblem("Файл журнала не записан", error);
        return false;
      }
      FLinesInFile = lines.size();
      FProblem.clear();
    }
    if (!FNotCutTold) ReportSystemError("Файл журнала не сокращён \"" + FPath + "\"", error);
    FNotCutTold = true;
    return false;
  }
  Close();
  FSizeRead = FWholeLinesEnd = -1;
  if (const std::error_code failed = OpenForAppend()) {
    NoteProblem("Файл журнала не открыт", failed);
    return false;
  }
  FLinesInFile = lines.size();
  FProblem.clear();
  FNotCutTold = false;
  return true;
}

bool TLogFile::Append(const std::string& line) {
  Inspect();
  if (FKeep) return false;
  if (!IsOpen()) {
    if (const std::error_code error = OpenForAppend()) {
      NoteProblem("Файл журнала не открыт", error);
      return false;
    }
  }
  // Where the file ends before the line: a line the disk takes only in part
  // is taken back, so that the next one does not run into it.
  const off_t end = FKind == TKind::File ? ::lseek(FDescriptor, 0, SEEK_END) : -1;
  if (const std::error_code error = WriteAll(FDescriptor, Utf8ToCp1251(line) + "\r\n")) {
    if (end >= 0) static_cast<void>(::ftruncate(FDescriptor, end));
    // The FIFO's reader has gone: opened again for the next line.
    if (error == std::errc::broken_pipe) Close();
    NoteProblem("Файл журнала не записан", error);
    return false;
  }
  if (FKind == TKind::File) ++FLinesInFile;
  FDirty = true;
  FProblem.clear();
  return true;
}

void TLogFile::Sync() {
  if (FDescriptor < 0 || !FDirty) return;
  ::fdatasync(FDescriptor);
  FDirty = false;
}

void TLogFile::Close() {
  if (FDescriptor < 0) return;
  Sync();
  ::close(FDescriptor);
  FDescriptor = -1;
}
