/*
 * Provides the two TFullDisk kinds. The tmpfs kind mounts a 256 KiB tmpfs on the folder and fills
 * it by writing a filler file page by page until a write fails; Free and FreeAll shrink or unlink
 * that filler. The size-limit kind lowers the soft RLIMIT_FSIZE to the file's size plus the room;
 * Free raises it from there, and FreeAll restores the saved limit.
 */
#include "log/FullDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "support/SmallFileSystem.h"

namespace {

// A file that cannot be stat'ed, such as a missing one, counts as empty.
off_t SizeOf(const std::string& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? info.st_size : 0;
}

class TTmpfsDisk : public TFullDisk {
 public:
  explicit TTmpfsDisk(const std::string& folder) : FFolder(folder), FFiller(folder + ".filler") {
    // Empty means the mount succeeded; the destructor unmounts only then.
    FUnavailable = MountSmallTmpfs(folder, 256 << 10);
  }
  ~TTmpfsDisk() override {
    // Detached at once even while a file on it is still open.
    if (FUnavailable.empty()) ::umount2(FFolder.c_str(), MNT_DETACH);
  }

  std::string Unavailable() const override { return FUnavailable; }
  std::size_t Granule() const override { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

  std::size_t Fill(const std::string& file, std::size_t) override {
    const int fd = ::open(FFiller.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const std::string block(Granule(), 'f');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0) ::close(fd);
    // Room left is the rest of the file's last page: with 4096-byte pages, a 5000-byte file uses
    // 904 bytes and gets 3192; a file ending on a page boundary gets 0.
    const std::size_t used = static_cast<std::size_t>(SizeOf(file)) % Granule();
    return used == 0 ? 0 : Granule() - used;
  }
  void Free(std::size_t bytes) override {
    const off_t size = SizeOf(FFiller);
    // Shrinks the filler by bytes, never below zero.
    static_cast<void>(::truncate(
        FFiller.c_str(), size > static_cast<off_t>(bytes) ? size - static_cast<off_t>(bytes) : 0));
  }
  void FreeAll() override { ::unlink(FFiller.c_str()); }
  std::string Reason() const override { return std::strerror(ENOSPC); }

 private:
  std::string FFolder;
  std::string FFiller;
  std::string FUnavailable;
};

class TFileSizeLimitDisk : public TFullDisk {
 public:
  // The old limit and handler are saved first so the destructor can put both back.
  explicit TFileSizeLimitDisk(const std::string&) {
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = ::signal(SIGXFSZ, SIG_IGN);
  }
  ~TFileSizeLimitDisk() override {
    FreeAll();
    ::signal(SIGXFSZ, FOldHandler);
  }

  std::string Unavailable() const override { return {}; }
  std::size_t Granule() const override { return 1; }

  std::size_t Fill(const std::string& file, std::size_t room) override {
    // A 1000-byte file with room 20 gets a limit of 1020, so writes past that fail with EFBIG.
    SetLimit(static_cast<rlim_t>(SizeOf(file)) + room);
    return room;
  }
  void Free(std::size_t bytes) override { SetLimit(FLimit + bytes); }
  void FreeAll() override { ::setrlimit(RLIMIT_FSIZE, &FOld); }
  std::string Reason() const override { return std::strerror(EFBIG); }

 private:
  void SetLimit(rlim_t bytes) {
    FLimit = bytes;
    // Keeps the hard maximum, so the soft limit can be raised again by Free and FreeAll.
    const rlimit limit{bytes, FOld.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }

  rlimit FOld{};
  rlim_t FLimit = 0;
  sighandler_t FOldHandler;
};

}  // namespace

std::unique_ptr<TFullDisk> TFullDisk::Make(TKind kind, const std::string& folder) {
  // Any kind other than Tmpfs gets the size-limit disk.
  if (kind == TKind::Tmpfs) return std::make_unique<TTmpfsDisk>(folder);
  return std::make_unique<TFileSizeLimitDisk>(folder);
}
