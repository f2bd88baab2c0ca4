/*
 * Helpers that tests use to look at a program folder: sorted file names, the lines of a code-page
 * text file in UTF-8, a suffix check, and whether the single-instance lock is held elsewhere.
 */
#include "support/FileChecks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/Cp1251.h"
#include "platform/FileSystem.h"

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> TextFileLines(const std::string& path) {
  const std::string text = Cp1251ToUtf8(ReadWholeFile(path).value_or(""));
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only lines ended by CR LF are returned, so text after the last CR LF is dropped; for example
  // "a\r\nb" gives just "a", and a file with bare LF ends gives nothing.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool HeldByAnotherCopy(const std::string& lockFile) {
  const int fd = ::open(lockFile.c_str(), O_RDONLY);
  if (fd < 0) return false;
  // The probe opens the file anew, so its flock conflicts with a lock held through any other open
  // of the file, including a guard in this same process; a missing file counts as not held.
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}
