/*
 * Opens a regular file once and keeps its descriptor, so later copies read the content it had
 * then; a copy goes through ReplaceFileWith in 1 MiB pieces, checking the stop flag before each.
 */
#include "platform/FileSnapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/SystemError.h"

TFileSnapshot::TFileSnapshot(const std::string& path) : FPath(path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    FError = errno;
    return;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    // When fstat fails, info stays zeroed and the reason becomes EINVAL; a folder gives EISDIR.
    FError = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return;
  }
  FDescriptor = fd;
  FSize = static_cast<std::uint64_t>(info.st_size);
}

TFileSnapshot::~TFileSnapshot() {
  if (FDescriptor >= 0) ::close(FDescriptor);
}

namespace {

std::error_code CopyAll(int from, int to, const std::atomic<bool>& stop) {
  std::vector<char> buffer(1 << 20);
  for (off_t offset = 0;;) {
    if (stop) return std::make_error_code(std::errc::operation_canceled);
    // pread at an explicit offset never moves the descriptor's own position, so each copy starts
    // at byte 0.
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return LastSystemError();
    if (got == 0) return {};
    const auto bytes = std::string_view(buffer.data(), static_cast<std::size_t>(got));
    if (const std::error_code error = WriteAll(to, bytes)) return error;
    offset += got;
  }
}

}  // namespace

std::error_code CopySnapshotAtomic(const TFileSnapshot& source, const std::string& destination,
                                   const std::atomic<bool>& stop) {
  // An unopened snapshot returns its open error without creating any temporary file.
  if (!source.Valid()) return {source.Error(), std::system_category()};
  return ReplaceFileWith(destination,
                         [&](int fd) { return CopyAll(source.Descriptor(), fd, stop); });
}
