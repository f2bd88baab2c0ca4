#include <gtest/gtest.h>

#include <filesystem>

#include "app/ProgramFolder.h"
#include "support/TempDir.h"

// The lock stays in a folder that can hold it; a folder that cannot (a
// read-only one) keeps it in the user's runtime folder, named after the
// folder.
TEST(InstanceLockFile, InTheFolderWhenItCanHoldItElseInTheRuntimeFolder) {
  const TTempDir station;
  const std::string folder = station.Path();
  struct TCase {
    const char* Name;
    TLockPlaceInputs Inputs;
    std::string Folder;     // the lock's folder
    const char* NameStart;  // and its name's start
  };
  const TCase cases[] = {
      {"the folder holds it",
       {true, "/xdg", "/run/user/1000", "/tmp", 1000},
       folder,
       "VrsZelvar.lock"},
      {"XDG_RUNTIME_DIR first",
       {false, "/xdg", "/run/user/1000", "/tmp", 1000},
       "/xdg/",
       "zelvar-"},
      {"relative XDG_RUNTIME_DIR ignored",
       {false, "xdg", "/run/user/1000", "/tmp", 1000},
       "/run/user/1000/",
       "zelvar-"},
      {"then /run/user/UID",
       {false, "", "/run/user/1000/", "/tmp", 1000},
       "/run/user/1000/",
       "zelvar-"},
      {"else /tmp, with the user in the name",
       {false, "", "", "/tmp", 1000},
       "/tmp/",
       "zelvar-1000-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string lock = ChooseInstanceLockFile(folder, c.Inputs);
    const std::filesystem::path path(lock);
    EXPECT_EQ(path.parent_path().string() + "/", c.Folder);
    EXPECT_TRUE(path.filename().string().starts_with(c.NameStart)) << lock;
    EXPECT_TRUE(path.filename().string().ends_with(".lock")) << lock;
  }
}

// Every copy started on a folder finds the same lock, by whatever name the
// folder was given; another folder has another.
TEST(InstanceLockFile, TheRuntimeLockIsNamedAfterTheFoldersRealPath) {
  const TTempDir dir;
  std::filesystem::create_directories(dir.File("station"));
  std::filesystem::create_directories(dir.File("other"));
  std::filesystem::create_directory_symlink(dir.File("station"), dir.File("link"));
  const TLockPlaceInputs readOnly{false, "/xdg", "", "/tmp", 0};
  const std::string station = ChooseInstanceLockFile(dir.File("station"), readOnly);
  EXPECT_EQ(ChooseInstanceLockFile(dir.File("station/"), readOnly), station);
  EXPECT_EQ(ChooseInstanceLockFile(dir.File("link/"), readOnly), station);
  EXPECT_EQ(ChooseInstanceLockFile(dir.File("other/../station"), readOnly), station);
  EXPECT_NE(ChooseInstanceLockFile(dir.File("other/"), readOnly), station);
}
