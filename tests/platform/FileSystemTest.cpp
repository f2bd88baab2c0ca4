#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

// The program's temporary files carry a mark no operator gives a file, and
// the random part of mkstemp: letters and digits, six of them.
TEST(TemporaryFileOf, KnowsTheProgramsTemporaryFilesExactly) {
  struct TCase {
    const char* File;
    std::optional<std::string_view> Name;
  };
  const TCase cases[] = {
      {".Zelvar.ini.zelvar-tmp.Ab12Cd", "Zelvar.ini"},
      {".ZELVAR.INI.zelvar-tmp.zzzzzz", "ZELVAR.INI"},
      {".r1.txt.zelvar-tmp.000000", "r1.txt"},
      {".a.zelvar-tmp.aaaaaa", "a"},
      {".Zelvar.ini.backup", std::nullopt},
      {".Zelvar.ini.201224", std::nullopt},
      {".Zelvar.ini.Ab12Cd", std::nullopt},
      {".Zelvar.ini.zelvar-tmp.ab-cde", std::nullopt},
      {".Zelvar.ini.zelvar-tmp.abcde", std::nullopt},
      {".Zelvar.ini.zelvar-tmp.abcdefg", std::nullopt},
      {".Zelvar.ini.zelvar-tmp.abcd\xC3\xA9", std::nullopt},
      {".Zelvar.ini.ZELVAR-TMP.abcdef", std::nullopt},
      {"Zelvar.ini.zelvar-tmp.abcdef", std::nullopt},
      {".zelvar-tmp.abcdef", std::nullopt},
      {"", std::nullopt},
  };
  for (const TCase& c : cases) EXPECT_EQ(TemporaryFileOf(c.File), c.Name) << c.File;
}

// A replacement writes under that mark and holds the file locked meanwhile:
// a clean-up, however late its bound, leaves a file still being written.
TEST(RemoveStaleTemporaryFiles, LeavesAFileThatIsStillBeingWritten) {
  TTempDir dir;
  const std::time_t later = std::time(nullptr) + 3600;
  std::vector<std::string> seen;
  int removedMeanwhile = -1;
  const std::error_code error = ReplaceFileWith(dir.File("r1.txt"), [&](int fd) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      seen.push_back(entry.path().filename().string());
    }
    removedMeanwhile = RemoveStaleTemporaryFiles(dir.Path(), later, [](auto) { return true; });
    return WriteAll(fd, "new");
  });
  EXPECT_FALSE(error);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(TemporaryFileOf(seen.front()), "r1.txt") << seen.front();
  EXPECT_EQ(removedMeanwhile, 0);
  EXPECT_EQ(dir.Read("r1.txt"), "new");

  // Left behind, it goes.
  dir.Write(seen.front(), "half");
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir.Path(), later, [](auto) { return true; }), 1);
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir.Path(), later, [](auto) { return true; }), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File(seen.front())));
}
