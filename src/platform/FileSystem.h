#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// The file operations the program needs, on plain path strings ("/" separated).

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// Creates the folder with all its parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);

// The most ReadWholeFile takes: far above any settings or state file, far
// below what would strain the memory of a station computer.
inline constexpr std::size_t kMaxReadSize = 64u << 20;

// The whole content, or nothing when the file cannot be read or is larger
// than kMaxReadSize (EFBIG), with the system's reason in error.
std::optional<std::string> ReadWholeFile(const std::string& path, std::error_code& error);
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces the file so that a crash at any moment leaves either the old content
// or the new one: a temporary file in the same folder, flushed, then renamed
// over the old one, whose permissions it takes. The system's reason on any
// failure, with the old file untouched; no error on success.
std::error_code WriteFileAtomic(const std::string& path, std::string_view content);

// Replaces the file as WriteFileAtomic does, without the flush: a reader, and
// a program killed on the way, see the old file or the new one; a power cut
// may leave neither. For files made anew before each use.
std::error_code ReplaceFile(const std::string& path, std::string_view content);

// Flushes everything written to the file system that holds the path.
std::error_code FlushFileSystemOf(const std::string& path);

// Replaces the file as WriteFileAtomic does, with what fill writes into the
// temporary file's descriptor (fill returns its failure's reason; flushing is
// its choice).
std::error_code ReplaceFileWith(const std::string& path,
                                const std::function<std::error_code(int fd)>& fill);

// A replacement of <name> writes the new content first to a temporary file
// beside it, ".<name>.zelvar-tmp.XXXXXX" (mkstemp puts six letters or digits
// in place of the Xs), which it holds locked (flock) until it is renamed to
// <name> or removed. A kill on the way leaves it behind.
//
// The <name> whose temporary file `file` (a name without folder) is, or
// nothing when it is none: the mark and the random part must be exactly so.
std::optional<std::string_view> TemporaryFileOf(std::string_view file);

// Removes from the folder the temporary files left by replacements cut short:
// those of a <name> that `ours` accepts, last changed before `before`, that no
// process holds locked (as one that still writes it does). Returns how many
// went.
int RemoveStaleTemporaryFiles(const std::string& folder, std::time_t before,
                              const std::function<bool(std::string_view name)>& ours);

// Writes all of bytes to the descriptor.
std::error_code WriteAll(int fd, std::string_view bytes);

// The file the path names once the symbolic links in its place are followed,
// link by link (a relative target from the link's folder), also when the last
// target does not exist; the path itself when it is no link.
std::string FinalLinkTarget(const std::string& path);

// The running executable's path; nothing when the system does not tell it.
std::optional<std::string> ExecutablePath();

// The folder of the running executable with a trailing "/" (the current
// folder when its path is unknown).
std::string ExecutableFolder();

// "dir/" for "dir", unchanged when it already ends in "/" or is empty.
std::string WithTrailingSlash(std::string path);
