#include "config/IniFileParse.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>

#include "platform/FileSystem.h"
#include "platform/SystemError.h"

namespace {

using namespace std::chrono_literals;

// Well above the kernel's clock tick (1 to 10 ms), which file times follow.
constexpr std::chrono::nanoseconds kTickWindow = 20ms;
// File systems that keep whole seconds (times without nanoseconds) may round
// to two.
constexpr std::chrono::nanoseconds kWholeSecondsWindow = 2s;

std::chrono::nanoseconds Nanoseconds(const timespec& time) {
  return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool TIniFileParse::TStamp::operator==(const TStamp& other) const {
  return Device == other.Device && Inode == other.Inode && Size == other.Size &&
         SameTime(Modified, other.Modified) && SameTime(Changed, other.Changed);
}

bool TIniFileParse::Trusted(const timespec& changed, const timespec& now) {
  const auto window = changed.tv_nsec == 0 ? kWholeSecondsWindow : kTickWindow;
  // A change time ahead of the clock (the clock was set back) is no better.
  return Nanoseconds(now) - Nanoseconds(changed) >= window;
}

TIniDocument* TIniFileParse::Current(const std::string& path) {
  if (FEdited && FDocument) return FDocument.get();
  // The change time can be set by no program, only by a change: it is what
  // tells whether a later change could hide behind the same times.
  struct stat info {};
  TStamp stamp;
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      Drop();
      FError = std::make_error_code(S_ISDIR(info.st_mode) ? std::errc::is_a_directory
                                                          : std::errc::invalid_argument);
      return nullptr;
    }
    stamp = {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
  } else if (errno != ENOENT) {
    FError = LastSystemError();
    Drop();
    return nullptr;
  }
  if (FDocument && FTrusted && FStamp == stamp) return FDocument.get();

  std::string content;
  if (stamp.Inode != 0) {
    auto read = ReadWholeFile(path, FError);
    if (!read) {
      Drop();
      return nullptr;
    }
    content = std::move(*read);
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (!FDocument || content != Text()) {
    // The old parse goes first: a large file is held once at a time.
    FDocument.reset();
    FStored.reset();
    FDocument = std::make_unique<TIniDocument>(std::move(content));
  }
  FStamp = stamp;
  // A file that is not there cannot change without a new stamp.
  FTrusted = stamp.Inode == 0 || Trusted(stamp.Changed, now);
  return FDocument.get();
}

const std::string& TIniFileParse::Text() const {
  static const std::string kNone;
  if (FStored) return *FStored;
  return FDocument ? FDocument->Source() : kNone;
}

void TIniFileParse::Stored(std::string text) {
  // Edits that came to nothing keep the stamp of the file as it was read.
  if (text != Text()) {
    FStored = std::move(text);
    FStamp.reset();
    FTrusted = false;
  }
  FEdited = false;
}

void TIniFileParse::Drop() {
  FDocument.reset();
  FStored.reset();
  FStamp.reset();
  FTrusted = false;
  FEdited = false;
}
