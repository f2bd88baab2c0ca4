/*
 * Checks whether a path names a readable regular text file within a size limit. It stats the path
 * first, telling a dangling link apart from a missing file, rejects other file kinds before
 * opening anything, then reads the content block by block, stopping at the first read error,
 * excess size or control byte. Error numbers become report words through ReasonText.
 */
#include "app/FileProblem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

std::string ReasonText(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "нет прав на чтение";
    case ENOENT:
      return "не найден";
    case ENOTDIR:
      return "в пути файл вместо папки";
    case ELOOP:
      return "петля символических ссылок";
    case EIO:
      return "ошибка ввода-вывода";
    case EFBIG:
    case EOVERFLOW:
      return "слишком велик";
    default:
      return std::generic_category().message(error);
  }
}

std::optional<std::string> FileProblem(const std::string& path, long long maxSize, bool& missing) {
  missing = false;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const int error = errno;
    struct stat link {};
    // stat follows links, so ENOENT together with a successful lstat on a link means the link's
    // target is absent.
    if (error == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      return "ссылка на несуществующий файл";
    }
    if (error == ENOENT) {
      missing = true;
      return std::nullopt;
    }
    return ReasonText(error);
  }
  if (S_ISDIR(info.st_mode)) return "это папка, а не файл";
  if (S_ISFIFO(info.st_mode)) return "это канал (FIFO), а не файл";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "это устройство, а не файл";
  if (!S_ISREG(info.st_mode)) return "это не обычный файл";
  // The limit is shown in whole megabytes, rounded down: 10485760 gives "предел 10 МБ", 1500000
  // gives "предел 1 МБ".
  const std::string limit = "предел " + std::to_string(maxSize >> 20) + " МБ";
  if (info.st_size > maxSize) {
    return "слишком велик: " + std::to_string(info.st_size) + " байт, " + limit;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ReasonText(errno);
  // From here the loop ends only by break, so the close after it runs whichever way reading stops.
  std::optional<std::string> problem;
  char buffer[65536];
  long long total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      problem = ReasonText(errno);
      break;
    }
    total += got;
    // Counted again while reading, since the file can grow after the stat.
    if (total > maxSize) {
      problem = "слишком велик: " + limit;
      break;
    }
    // Text holds no control characters but tab, line ends, form feed and
    // the end-of-file mark of old editors.
    const bool binary = std::any_of(buffer, buffer + got, [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' &&
             byte != '\v' && byte != 0x1A;
    });
    if (binary) {
      problem = "не текст: в нём двоичные байты";
      break;
    }
  }
  ::close(fd);
  return problem;
}
