#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/SystemError.h"

namespace fs = std::filesystem;

namespace {

// ".<name>" + the mark + the random part beside <name>: a name no operator
// gives a file of his own.
constexpr std::string_view kTemporaryMark = ".zelvar-tmp.";
constexpr std::string_view kRandomPart = "XXXXXX";

// The characters mkstemp chooses from.
bool IsRandomCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Removes the temporary file unless it is younger than `before` or a process
// holds it locked. Where it cannot be opened or the file system has no locks,
// its age decides alone.
bool RemoveIfStale(const std::string& path, std::time_t before) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_mtime >= before) {
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const bool inUse = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  const bool removed = !inUse && ::unlink(path.c_str()) == 0;
  if (fd >= 0) ::close(fd);
  return removed;
}

}  // namespace

bool FileExists(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool DirectoryExists(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool ForceDirectories(const std::string& path) {
  std::error_code error;
  fs::create_directories(path, error);
  return DirectoryExists(path);
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::error_code& error) {
  error.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = LastSystemError();
    return std::nullopt;
  }
  std::string content;
  // Room for the whole file at once: grown a piece at a time, the string
  // would at one moment hold both its old buffer and one twice as large.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
      static_cast<std::size_t>(info.st_size) <= kMaxReadSize) {
    content.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = LastSystemError();  // a folder, a device error
      break;
    }
    if (content.size() + static_cast<std::size_t>(got) > kMaxReadSize) {
      error = std::make_error_code(std::errc::file_too_large);
      break;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (error) return std::nullopt;
  return content;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::error_code ignored;
  return ReadWholeFile(path, ignored);
}

std::error_code WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return LastSystemError();
    }
    // Nothing taken and no error: the device has no room left.
    if (written == 0) return std::make_error_code(std::errc::no_space_on_device);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code ReplaceFileWith(const std::string& path,
                                const std::function<std::error_code(int fd)>& fill) {
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temporary = (folder / ("." + target.filename().string() +
                                     std::string(kTemporaryMark) + std::string(kRandomPart)))
                              .string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return LastSystemError();
  // Tells a clean-up that the file is being written; where the file system
  // has no locks, its age tells.
  (void)::flock(fd, LOCK_EX | LOCK_NB);

  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  std::error_code error;
  if (::fchmod(fd, mode) != 0) error = LastSystemError();
  if (!error) error = fill(fd);
  // A full disk may be told only by the close.
  if (::close(fd) != 0 && !error) error = LastSystemError();
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = LastSystemError();
  if (error) ::unlink(temporary.c_str());
  return error;
}

std::optional<std::string_view> TemporaryFileOf(std::string_view file) {
  const std::size_t fixed = 1 + kTemporaryMark.size() + kRandomPart.size();
  if (file.size() <= fixed || file.front() != '.') return std::nullopt;
  const std::string_view random = file.substr(file.size() - kRandomPart.size());
  std::string_view name = file.substr(1, file.size() - 1 - kRandomPart.size());
  if (!name.ends_with(kTemporaryMark) ||
      !std::all_of(random.begin(), random.end(), IsRandomCharacter)) {
    return std::nullopt;
  }
  name.remove_suffix(kTemporaryMark.size());
  return name;
}

int RemoveStaleTemporaryFiles(const std::string& folder, std::time_t before,
                              const std::function<bool(std::string_view name)>& ours) {
  int removed = 0;
  std::error_code error;
  fs::directory_iterator entry(folder.empty() ? "." : folder, error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    const std::string file = entry->path().filename().string();
    const auto name = TemporaryFileOf(file);
    if (name && ours(*name) && RemoveIfStale(entry->path().string(), before)) ++removed;
  }
  return removed;
}

std::error_code WriteFileAtomic(const std::string& path, std::string_view content) {
  return ReplaceFileWith(path, [content](int fd) {
    if (const std::error_code error = WriteAll(fd, content)) return error;
    return ::fsync(fd) == 0 ? std::error_code() : LastSystemError();
  });
}

std::error_code ReplaceFile(const std::string& path, std::string_view content) {
  return ReplaceFileWith(path, [content](int fd) { return WriteAll(fd, content); });
}

std::error_code FlushFileSystemOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LastSystemError();
  const std::error_code error = ::syncfs(fd) == 0 ? std::error_code() : LastSystemError();
  ::close(fd);
  return error;
}

std::string FinalLinkTarget(const std::string& path) {
  // As many links as the kernel follows before it calls it a loop.
  constexpr int kMaxLinks = 40;
  fs::path current(path);
  for (int link = 0; link < kMaxLinks; ++link) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(current, error))) break;
    const fs::path target = fs::read_symlink(current, error);
    if (error) break;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return current.string();
}

std::optional<std::string> ExecutablePath() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return exe.string();
}

std::string ExecutableFolder() {
  const std::optional<std::string> exe = ExecutablePath();
  if (!exe) {
    std::error_code error;
    return WithTrailingSlash(fs::current_path(error).string());
  }
  return WithTrailingSlash(fs::path(*exe).parent_path().string());
}

std::string WithTrailingSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}
