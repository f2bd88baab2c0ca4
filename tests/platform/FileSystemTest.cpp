#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/FileSystem.h"
#include "support/TempDir.h"

// What cannot be read says why, and a file past the bound is refused whole
// instead of filling the memory.
TEST(ReadWholeFile, GivesTheContentOrTheReason) {
  TTempDir dir;
  dir.Write("Zelvar.ini", "[Reciever]\r\nCount=1\r\n");
  std::filesystem::create_directory(dir.File("Folder.ini"));
  dir.Write("Huge.ini", "");
  std::filesystem::resize_file(dir.File("Huge.ini"), kMaxReadSize + 1);
  dir.Write("Largest.ini", "");
  std::filesystem::resize_file(dir.File("Largest.ini"), kMaxReadSize);

  struct TCase {
    std::string Name;
    std::errc Reason;
  };
  const TCase failures[] = {
      {.Name = "Missing.ini", .Reason = std::errc::no_such_file_or_directory},
      {.Name = "Folder.ini", .Reason = std::errc::is_a_directory},
      {.Name = "Huge.ini", .Reason = std::errc::file_too_large},
  };
  for (const TCase& c : failures) {
    std::error_code error;
    EXPECT_FALSE(ReadWholeFile(dir.File(c.Name), error)) << c.Name;
    EXPECT_EQ(error, c.Reason) << c.Name << ": " << error.message();
  }

  std::error_code error = std::make_error_code(std::errc::io_error);
  EXPECT_EQ(ReadWholeFile(dir.File("Zelvar.ini"), error), "[Reciever]\r\nCount=1\r\n");
  EXPECT_FALSE(error);
  EXPECT_EQ(ReadWholeFile(dir.File("Largest.ini"), error)->size(), kMaxReadSize);
  EXPECT_FALSE(error);
}

// A write that cannot be made tells the system's reason; /dev/full fails
// every write with ENOSPC. (That a failed replacement leaves the old file is
// shown with the settings files, which take the size limit to break a write.)
TEST(WriteFileAtomic, TellsWhyItCouldNotWrite) {
  TTempDir dir;
  EXPECT_EQ(WriteFileAtomic(dir.File("missing/Status.ini"), "new"),
            std::errc::no_such_file_or_directory);

  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  EXPECT_EQ(WriteAll(full, "new"), std::errc::no_space_on_device);
  ::close(full);

  dir.Write("Status.ini", "old");
  EXPECT_FALSE(WriteFileAtomic(dir.File("Status.ini"), "new"));
  EXPECT_EQ(dir.Read("Status.ini"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

// The settings file is named after the program and its folder is the
// program's: both come from the running executable's path.
TEST(ExecutablePath, NamesTheRunningTestProgramInItsFolder) {
  const std::optional<std::string> path = ExecutablePath();
  ASSERT_TRUE(path);
  EXPECT_EQ(std::filesystem::path(*path).filename(), "test_platform");
  EXPECT_EQ(ExecutableFolder() + "test_platform", *path);
}
