#include "platform/FileSnapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

TFileSnapshot::TFileSnapshot(const std::string& path) : FPath(path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    FError = errno;
    return;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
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

bool CopyAll(int from, int to, const std::atomic<bool>& stop) {
  std::vector<char> buffer(1 << 20);
  for (off_t offset = 0;;) {
    if (stop) return false;
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    offset += got;
    for (ssize_t done = 0; done < got;) {
      const ssize_t written =
          ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return false;
      done += written;
    }
  }
}

}  // namespace

bool CopySnapshotAtomic(const TFileSnapshot& source, const std::string& destination,
                        const std::atomic<bool>& stop) {
  if (!source.Valid()) return false;
  const fs::path target(destination);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0644) == 0 && CopyAll(source.Descriptor(), fd, stop);
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temporary.c_str(), destination.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}
