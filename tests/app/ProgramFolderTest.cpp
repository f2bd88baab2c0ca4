/*
 * Checks ChooseProgramFolder against a table of inputs. A named folder wins outright. Otherwise
 * the folder beside the executable is chosen, unless it matches the install folder or cannot be
 * written. In those cases "zelvar/" under an absolute XDG_DATA_HOME is used, or else under the
 * home folder's .local/share. Every result ends with a slash.
 */
#include <gtest/gtest.h>

#include "app/ProgramFolder.h"
#include "support/TempDir.h"

TEST(ProgramFolder, StationFolderUnlessInstalledOrNamedOrNotWritable) {
  const TTempDir writable;
  const std::string exe = writable.Path();
  const std::string missing = writable.File("no/such/folder");  // cannot be written
  struct TCase {
    const char* Name;
    TProgramFolderInputs Inputs;
    std::string Expected;
  };
  // Path() ends with '/', so the row that drops the last character checks that the comparison with
  // the install folder ignores a trailing slash.
  const TCase cases[] = {
      {"named folder wins", {"/srv/station", exe, exe, "/x", "/home/op"}, "/srv/station/"},
      {"station folder beside the executable", {"", exe, "/usr/bin", "/x", "/home/op"}, exe},
      {"no install folder known", {"", exe, "", "/x", "/home/op"}, exe},
      {"installed: XDG data folder", {"", exe, exe, "/x/data", "/home/op"}, "/x/data/zelvar/"},
      {"installed, trailing slashes differ",
       {"", exe.substr(0, exe.size() - 1), exe, "/x/data/", "/home/op"},
       "/x/data/zelvar/"},
      {"installed without XDG_DATA_HOME",
       {"", exe, exe, "", "/home/op"},
       "/home/op/.local/share/zelvar/"},
      {"relative XDG_DATA_HOME ignored",
       {"", exe, exe, "data", "/home/op"},
       "/home/op/.local/share/zelvar/"},
      {"folder not writable", {"", missing, "/usr/bin", "/x", "/home/op"}, "/x/zelvar/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseProgramFolder(c.Inputs), c.Expected) << c.Name;
  }
}
