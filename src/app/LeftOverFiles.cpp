/*
 * Clears stale temporary files at start in three places: the program folder, limited to its own
 * file names; beside the target of each own-named symbolic link; and each receiver's staging
 * folder, with no name filter. The counts from every call are summed into the result.
 */
#include "app/LeftOverFiles.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

#include "config/RecieverList.h"
#include "platform/AsciiCase.h"
#include "platform/FileSystem.h"
#include "transfer/DeliveryStatus.h"

namespace fs = std::filesystem;

namespace {

bool IsOwnFile(std::string_view name) {
  // Matching ignores ASCII case, so "zelvar.ini" counts as an own file.
  static const std::array<std::string, 5> kOwnFiles = {"Zelvar.ini", "Params.ini", "DataTyp.ini",
                                                       "Log.txt", TDeliveryStatus::FileName()};
  return std::any_of(kOwnFiles.begin(), kOwnFiles.end(),
                     [name](const std::string& own) { return SameIgnoringAsciiCase(name, own); });
}

}  // namespace

int RemoveLeftOverFiles(const std::string& appPath, int recieverCount, std::time_t started) {
  // Only the program's own files: the folder may hold others.
  int removed = RemoveStaleTemporaryFiles(appPath, started, IsOwnFile);
  std::error_code error;
  fs::directory_iterator entry(appPath, error);
  // A listing error ends the loop without failing; an entry whose link check errors is skipped.
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    std::error_code ignored;
    if (!IsOwnFile(entry->path().filename().string()) || !entry->is_symlink(ignored)) continue;
    const fs::path target(FinalLinkTarget(entry->path().string()));
    // Beside the target, only the target's own file name is matched.
    removed += RemoveStaleTemporaryFiles(
        target.parent_path().string(), started,
        [name = target.filename().string()](std::string_view file) { return file == name; });
  }
  // The staging folders hold nothing but the program's files.
  for (int n = 1; n <= recieverCount; ++n) {
    removed += RemoveStaleTemporaryFiles(StagingFolder(appPath, n), started,
                                         [](std::string_view) { return true; });
  }
  return removed;
}
