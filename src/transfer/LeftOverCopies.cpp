/*
 * Removes temporary files from earlier runs for a copy destination until a copy to that
 * destination succeeds in this run.
 */
#include "transfer/LeftOverCopies.h"

#include <filesystem>
#include <string_view>

#include "platform/FileSystem.h"

TLeftOverCopies::TLeftOverCopies() : FStarted(std::time(nullptr)) {}

void TLeftOverCopies::BeforeCopy(const std::string& destination) {
  if (FCopied.count(destination) != 0) return;
  const std::filesystem::path path(destination);
  // Looks in the destination's folder, or in an empty path when it has none, and matches only
  // against the destination's own file name.
  RemoveStaleTemporaryFiles(
      path.has_parent_path() ? path.parent_path().string() : std::string(), FStarted,
      [name = path.filename().string()](std::string_view file) { return file == name; });
}

void TLeftOverCopies::Copied(const std::string& destination) { FCopied.insert(destination); }
