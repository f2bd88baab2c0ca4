/*
 * Tests a snapshot of a file taken at construction and its copy to a destination through
 * CopySnapshotAtomic, which takes a flag that cancels the copy when set. The snapshot keeps the
 * content it was opened with after its path is replaced. A copy that is stopped or cannot be made
 * leaves the destination as it was, with no extra file beside it. Failures come back as error
 * codes comparable with std::errc.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/FileSnapshot.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"

namespace {

// The entries come back sorted so that a comparison with one expected name also catches any
// leftover file beside it.
std::vector<std::string> Names(const TTempDir& dir, const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File(folder))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// A staged file replaced while a delivery holds its snapshot: the delivery sends
// what it took, the next one the new file.
TEST(FileSnapshot, KeepsTheContentItWasTakenWithWhenTheFileIsReplaced) {
  TTempDir dir;
  dir.Write("Send/1/day.dat", "first interval");
  std::filesystem::create_directories(dir.File("out"));
  const TFileSnapshot snapshot(dir.File("Send/1/day.dat"));
  ASSERT_TRUE(snapshot.Valid());
  // WriteFileAtomic returns an empty error code on success, hence ASSERT_FALSE; the path now names
  // a new file while the snapshot still holds the old one.
  ASSERT_FALSE(WriteFileAtomic(dir.File("Send/1/day.dat"), "second interval"));

  const std::atomic<bool> go{false};
  // 14 is the length of "first interval", the content when the snapshot was taken, not the 15
  // bytes of "second interval".
  EXPECT_EQ(snapshot.Size(), 14u);
  ASSERT_FALSE(CopySnapshotAtomic(snapshot, dir.File("out/day.dat"), go));
  EXPECT_EQ(dir.Read("out/day.dat"), "first interval");
  const TFileSnapshot next(dir.File("Send/1/day.dat"));
  ASSERT_FALSE(CopySnapshotAtomic(next, dir.File("out/day.dat"), go));
  EXPECT_EQ(dir.Read("out/day.dat"), "second interval");
  EXPECT_EQ(Names(dir, "out"), std::vector<std::string>{"day.dat"});
}

TEST(FileSnapshot, AStoppedOrImpossibleCopyLeavesTheDestinationAsItWas) {
  TTempDir dir;
  dir.Write("staged.dat", std::string(3u << 20, 'n'));
  dir.Write("out/day.dat", "old");
  const TFileSnapshot snapshot(dir.File("staged.dat"));
  // With the flag already set, the copy returns operation_canceled and out/day.dat must still read
  // "old" at the end.
  const std::atomic<bool> stop{true};
  EXPECT_EQ(CopySnapshotAtomic(snapshot, dir.File("out/day.dat"), stop),
            std::errc::operation_canceled);

  const std::atomic<bool> go{false};
  const TFileSnapshot missing(dir.File("nothing.dat"));
  // Neither a missing path nor a folder gives a valid snapshot; Error() keeps the errno, ENOENT
  // and EISDIR respectively.
  const TFileSnapshot folder(dir.File("out"));
  EXPECT_FALSE(missing.Valid());
  EXPECT_EQ(missing.Error(), ENOENT);
  EXPECT_FALSE(folder.Valid());
  EXPECT_EQ(folder.Error(), EISDIR);
  EXPECT_EQ(CopySnapshotAtomic(missing, dir.File("out/day.dat"), go),
            std::errc::no_such_file_or_directory);
  // A valid snapshot copied into a folder that does not exist fails with the same code as an
  // invalid snapshot, so the code alone does not tell source from destination.
  EXPECT_EQ(CopySnapshotAtomic(snapshot, dir.File("no-folder/day.dat"), go),
            std::errc::no_such_file_or_directory);

  EXPECT_EQ(dir.Read("out/day.dat"), "old");
  // Only day.dat remains in out: none of the three failed copies left a partial or temporary file
  // there.
  EXPECT_EQ(Names(dir, "out"), std::vector<std::string>{"day.dat"});
}
