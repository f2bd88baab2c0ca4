#include "log/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Cp1251.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/TextLines.h"

TLogFile::~TLogFile() { Close(); }

void TLogFile::Fail(const std::string& what, const std::error_code& reason) {
  if (FProblem.empty()) FProblem = what + " \"" + FPath + "\": " + reason.message();
  Close();
}

std::vector<std::string> TLogFile::ReadTail() {
  // Not blocking on open: a FIFO would otherwise wait for a writer for ever.
  const int fd = ::open(FPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) {
      FKeepFile = true;
      Fail("Файл журнала не прочитан", LastSystemError());
    }
    return {};
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return {};
  }
  if ((info.st_mode & S_IWUSR) == 0) {
    FKeepFile = true;
    FProblem = "Файл журнала только для чтения \"" + FPath + "\"";
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  const std::size_t start = size > kMaxTailBytes ? size - kMaxTailBytes : 0;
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
  // A line cut by the bound is no line of the log.
  if (start > 0) content.erase(0, std::min(content.size(), content.find('\n') + 1));
  return SplitLines(Cp1251ToUtf8(content));
}

bool TLogFile::Rewrite(const std::vector<std::string>& lines) {
  Close();
  if (FKeepFile) return false;
  if (const std::error_code error = WriteFileAtomic(FPath, TextFileContent(lines))) {
    Fail("Файл журнала не записан", error);
    return false;
  }
  FDescriptor = ::open(FPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (FDescriptor < 0) {
    Fail("Файл журнала не открыт", LastSystemError());
    return false;
  }
  FLinesInFile = lines.size();
  return true;
}

bool TLogFile::Append(const std::string& line) {
  if (FDescriptor < 0) return false;
  if (const std::error_code error = WriteAll(FDescriptor, Utf8ToCp1251(line) + "\r\n")) {
    Fail("Файл журнала не записан", error);
    return false;
  }
  ++FLinesInFile;
  FDirty = true;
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
