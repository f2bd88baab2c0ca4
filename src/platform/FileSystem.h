#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The file operations the program needs, on plain path strings ("/" separated).

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// Creates the folder with all its parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);

// The whole content, or nothing when the file cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces the file so that a crash at any moment leaves either the old content
// or the new one: a temporary file in the same folder, flushed, then renamed
// over the old one, whose permissions it takes. False on any failure, with the
// old file untouched.
bool WriteFileAtomic(const std::string& path, std::string_view content);

// Replaces the file as WriteFileAtomic does, without the flush: a reader, and
// a program killed on the way, see the old file or the new one; a power cut
// may leave neither. For files made anew before each use.
bool ReplaceFile(const std::string& path, std::string_view content);

// Flushes everything written to the file system that holds the path; false
// on a failure.
bool FlushFileSystemOf(const std::string& path);

// Replaces the file as WriteFileAtomic does, with what fill writes into the
// temporary file's descriptor (fill returns false on a failure; flushing is its
// choice).
bool ReplaceFileWith(const std::string& path, const std::function<bool(int fd)>& fill);

// A write cut short by a kill leaves its temporary file, ".<name>.XXXXXX"
// beside <name>. Removes from the folder those last changed before `before`
// whose <name> `ours` accepts, and returns how many went.
int RemoveStaleTemporaryFiles(const std::string& folder, std::time_t before,
                              const std::function<bool(const std::string& name)>& ours);

// Writes all of bytes to the descriptor; false on a failure.
bool WriteAll(int fd, std::string_view bytes);

// The file the path names once the symbolic links in its place are followed,
// link by link (a relative target from the link's folder), also when the last
// target does not exist; the path itself when it is no link.
std::string FinalLinkTarget(const std::string& path);

// The folder of the running executable with a trailing "/".
std::string ExecutableFolder();

// "dir/" for "dir", unchanged when it already ends in "/" or is empty.
std::string WithTrailingSlash(std::string path);
