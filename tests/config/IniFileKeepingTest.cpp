// What a write leaves of the file: every line it does not change, byte for
// byte, whatever the file holds; and the old file whole when the write fails.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "config/IniCtrl.h"
#include "platform/Cp1251.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class IniFileKeepingTest : public ::testing::Test {
 protected:
  void SetUp() override { FIni.SetIniFile("Test.ini"); }

  TTempDir FDir;
  TIniCtrl FIni{FDir.Path(), "zelvar"};
};

TEST_F(IniFileKeepingTest, AWriteChangesOnlyItsOwnLine) {
  const std::string before =
      "; station settings\n"
      "[TransferSet]\r\n"
      "  RecieverCount = 2 ; two\r\n"
      "stray line without equals\n"
      "\tAutoStart=1   \n"
      "\r\n"
      "[1Reciever]\n"
      "Send=1\n"
      "\n"
      "[Window]\r\n"
      "Left=10";
  FDir.Write("Test.ini", before);
  ::chmod(FDir.File("Test.ini").c_str(), 0640);

  FIni.WriteInteger("TransferSet", "RecieverCount", 3);
  FIni.WriteString("1Reciever", "PathName", "/srv/out");
  FIni.WriteInteger("Window", "Top", 20);
  FIni.WriteString("New", "Key", "v");

  const std::string after =
      "; station settings\n"
      "[TransferSet]\r\n"
      "RecieverCount=3\r\n"
      "stray line without equals\n"
      "\tAutoStart=1   \n"
      "\r\n"
      "[1Reciever]\n"
      "Send=1\n"
      "PathName=/srv/out\r\n"
      "\n"
      "[Window]\r\n"
      "Left=10\r\n"
      "Top=20\r\n"
      "[New]\r\n"
      "Key=v\r\n";
  EXPECT_EQ(FDir.Read("Test.ini"), after);
  EXPECT_EQ(FIni.ReadInteger("TransferSet", "AutoStart", 0), 1);
  struct stat info {};
  ASSERT_EQ(::stat(FDir.File("Test.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Listing(FDir.Path()), std::set<std::string>{"Test.ini"});
}

TEST_F(IniFileKeepingTest, EraseSectionKeepsTheRestAndSkipsAMissingFile) {
  FDir.Write("Test.ini", "top=1\n[A]\r\nx=1\r\n\r\n[B]\ny=2\n[C]\r\nz=3");
  FIni.EraseSection("B");
  EXPECT_EQ(FDir.Read("Test.ini"), "top=1\n[A]\r\nx=1\r\n\r\n[C]\r\nz=3");
  FIni.EraseSection("C");
  EXPECT_EQ(FDir.Read("Test.ini"), "top=1\n[A]\r\nx=1\r\n\r\n");

  FIni.SetIniFile("Absent.ini");
  FIni.EraseSection("A");
  EXPECT_FALSE(std::filesystem::exists(FDir.File("Absent.ini")));
}

std::string Garbage() {
  std::string bytes;
  std::uint32_t state = 12345;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(state >> 24);
  }
  return bytes;
}

// Each file holds key "k" of section "S" somewhere in it (or not at all).
// Reads must find it or give the default, and a write elsewhere must keep
// every byte of the file.
TEST_F(IniFileKeepingTest, BrokenFilesReadSafelyAndSurviveAWrite) {
  const std::string utf8 = "[S]\r\nk=Привет\r\n";
  const struct {
    const char* Name;
    std::string Content;
    std::string Expected;
  } cases[] = {
      {"binary garbage", Garbage() + "\n[S]\nk=found\n" + Garbage(), "found"},
      {"very long line", "[S]\r\nlong=" + std::string(100000, 'x') + "\r\nk=after\r\n", "after"},
      {"no final line break", "[S]\r\nk=last", "last"},
      {"NUL bytes", "[S]\r\nnul=ab\0cd\r\n\0\0\0\r\nk=v\0w\r\n"s, "v"},
      {"UTF-8 text", utf8, Cp1251ToUtf8("Привет")},
      {"keys without equals", "[S]\r\njustaword\r\nk\r\n=x\r\nk=v\r\n", "v"},
      {"unclosed section header", "[S\r\nk=v\r\n", "v"},
      {"byte-order mark", "\xEF\xBB\xBF[S]\r\nk=v\r\n", "v"},
      {"key before any section", "k=outside\r\n[S]\r\n", "default"},
      {"empty file", "", "default"},
      {"only line ends", "\r\n\n\r\r\n", "default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FDir.Write("Test.ini", c.Content);
    EXPECT_EQ(FIni.ReadString("S", "k", "default"), c.Expected);
    EXPECT_EQ(FIni.ReadInteger("S", "missing", 7), 7);

    FIni.WriteString("Added", "key", "value");
    const bool endsInBreak = c.Content.empty() || c.Content.back() == '\n';
    EXPECT_EQ(FDir.Read("Test.ini"),
              c.Content + (endsInBreak ? "" : "\r\n") + "[Added]\r\nkey=value\r\n");
    EXPECT_EQ(FIni.ReadString("S", "k", "default"), c.Expected);
    EXPECT_EQ(FIni.ReadString("Added", "key", ""), "value");
  }
  FDir.Write("Test.ini", "[S]\r\nlong=" + std::string(100000, 'x') + "\r\n");
  EXPECT_EQ(FIni.ReadString("S", "long", ""), std::string(2047, 'x'));
}

// Where the file is a symbolic link, or its lines end otherwise than in CR
// LF: reads see every line, and a write keeps the link and every line it does
// not touch as they were.
TEST_F(IniFileKeepingTest, LinksAreWrittenThroughAndEveryLineEndIsKept) {
  namespace fs = std::filesystem;
  using TLinks = std::vector<std::pair<std::string, std::string>>;  // link -> its text
  const struct {
    const char* Name;
    TLinks Links;        // made in this order
    std::string Holder;  // the file that holds the settings
    std::string Before;  // its content; empty: there is none
    const char* Read;    // k of [S] as read before the write
    std::string After;   // after writing k=new into [S]
  } cases[] = {
      {"link to a file in another folder",
       {{"Test.ini", "shared/Test.ini"}},
       "shared/Test.ini",
       "[S]\r\nk=old\r\nx=1\r\n",
       "old",
       "[S]\r\nk=new\r\nx=1\r\n"},
      {"link to a link",
       {{"shared/alias.ini", "real.ini"}, {"Test.ini", "shared/alias.ini"}},
       "shared/real.ini",
       "[S]\r\nk=old\r\n",
       "old",
       "[S]\r\nk=new\r\n"},
      {"dangling link",
       {{"Test.ini", "shared/Absent.ini"}},
       "shared/Absent.ini",
       "",
       "none",
       "[S]\r\nk=new\r\n"},
      {"CR-only line ends",
       {},
       "Test.ini",
       "; note\r[S]\rk=old\rx=1\r[T]\ry=2\r",
       "old",
       "; note\r[S]\rk=new\r\nx=1\r[T]\ry=2\r"},
      {"CR-only line ends, key added",
       {},
       "Test.ini",
       "[S]\rx=1\r[T]\ry=2",
       "none",
       "[S]\rx=1\rk=new\r\n[T]\ry=2"},
      {"mixed line ends",
       {},
       "Test.ini",
       "[T]\ny=2\r[S]\r\nx=1\nk=old\r",
       "old",
       "[T]\ny=2\r[S]\r\nx=1\nk=new\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    fs::create_directories(dir.File("shared"));
    if (!c.Before.empty()) dir.Write(c.Holder, c.Before);
    for (const auto& [link, text] : c.Links) fs::create_symlink(text, dir.File(link));
    TIniCtrl ini(dir.Path(), "zelvar");
    ini.SetIniFile("Test.ini");

    EXPECT_EQ(ini.ReadString("S", "k", "none"), c.Read);
    if (!c.Before.empty()) {
      EXPECT_EQ(ini.ReadInteger("S", "x", 1), 1);
    }
    if (c.Before.find("y=2") != std::string::npos) {
      EXPECT_EQ(ini.ReadInteger("T", "y", 0), 2);
    }
    ini.WriteString("S", "k", "new");
    EXPECT_EQ(dir.Read(c.Holder), c.After);
    for (const auto& [link, text] : c.Links) {
      EXPECT_EQ(fs::read_symlink(dir.File(link)).string(), text) << link << " stays a link";
    }
    EXPECT_EQ(ini.ReadString("S", "k", ""), "new");
  }
}

// Every kind of write, for the failure cases. Erasing from a file that is not
// there changes nothing and so is no write; it comes last, to be left out.
const std::function<void(TIniCtrl&)> kWrites[] = {
    [](TIniCtrl& ini) { ini.WriteString("S", "k", "new"); },
    [](TIniCtrl& ini) { ini.WriteInteger("S", "n", 5); },
    [](TIniCtrl& ini) { ini.WriteBool("S", "b", true); },
    [](TIniCtrl& ini) { ini.WriteTime("S", "t", 2h); },
    [](TIniCtrl& ini) { ini.EraseSection("S"); },
};

// The text stays fixed; the system's reason travels beside it.
void ExpectUnableToWrite(TIniCtrl& ini, std::errc reason, bool fileThere = true) {
  for (std::size_t i = 0; i < std::size(kWrites) - (fileThere ? 0 : 1); ++i) {
    const auto& write = kWrites[i];
    try {
      write(ini);
      ADD_FAILURE() << "write to " << ini.FileName() << " succeeded";
    } catch (const EIniError& error) {
      EXPECT_EQ(error.what(), "Unable to write to " + ini.FileName());
      EXPECT_EQ(error.Reason(), reason) << error.Reason().message();
    }
  }
}

TEST_F(IniFileKeepingTest, RefusedWritesRaiseAndLeaveTheOldFile) {
  const std::string old = "[S]\r\nk=old\r\n";

  TIniCtrl noFolder(FDir.File("missing/"), "zelvar");
  ExpectUnableToWrite(noFolder, std::errc::no_such_file_or_directory, false);
  EXPECT_FALSE(std::filesystem::exists(FDir.File("missing")));

  std::filesystem::create_directory(FDir.File("Folder.ini"));
  FIni.SetIniFile("Folder.ini");
  ExpectUnableToWrite(FIni, std::errc::is_a_directory);
  EXPECT_TRUE(std::filesystem::is_directory(FDir.File("Folder.ini")));

  // Read-only by its mark, which holds even for a superuser.
  FDir.Write("ReadOnly.ini", old);
  ::chmod(FDir.File("ReadOnly.ini").c_str(), 0444);
  FIni.SetIniFile("ReadOnly.ini");
  ExpectUnableToWrite(FIni, std::errc::permission_denied);
  EXPECT_EQ(FDir.Read("ReadOnly.ini"), old);
  EXPECT_EQ(FIni.ReadString("S", "k", ""), "old");

  EXPECT_EQ(Listing(FDir.Path()), (std::set<std::string>{"Folder.ini", "ReadOnly.ini"}));
}

// A load goes on with the defaults from a file it cannot read; why it could
// not is said once on stderr.
TEST_F(IniFileKeepingTest, ALoadTellsWhyItsFileCouldNotBeRead) {
  std::filesystem::create_directory(FDir.File("Folder.ini"));
  testing::internal::CaptureStderr();
  {
    TIniLoad load(FIni, "Folder.ini");
    EXPECT_EQ(FIni.ReadString("S", "k", "default"), "default");
    EXPECT_EQ(FIni.ReadInteger("S", "n", 7), 7);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zelvar: Unable to read " + FDir.File("Folder.ini") + ": " +
                std::make_error_code(std::errc::is_a_directory).message() + "\n");
}

TEST_F(IniFileKeepingTest, ReadOnlyFolderRefusesWritesForAnOrdinaryUser) {
  if (::geteuid() == 0) GTEST_SKIP() << "a superuser writes into read-only folders";
  FDir.Write("Locked/Test.ini", "[S]\r\nk=old\r\n");
  ::chmod(FDir.File("Locked").c_str(), 0555);
  TIniCtrl locked(FDir.File("Locked"), "zelvar");
  locked.SetIniFile("Test.ini");
  ExpectUnableToWrite(locked, std::errc::permission_denied);
  ::chmod(FDir.File("Locked").c_str(), 0755);
  EXPECT_EQ(FDir.Read("Locked/Test.ini"), "[S]\r\nk=old\r\n");
}

// A write that breaks off after part of the new content is on disk (here the
// file size limit, which binds a superuser too) must leave the old file whole.
TEST_F(IniFileKeepingTest, WriteFailingMidwayLeavesTheOldFileWhole) {
  const std::string old = "[S]\r\nk=" + std::string(1000, 'o') + "\r\n";
  FDir.Write("Test.ini", old);

  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit limited = previous;
  limited.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string message;
  std::error_code reason;
  try {
    FIni.WriteString("S", "k", std::string(8000, 'n'));
  } catch (const EIniError& error) {
    message = error.what();
    reason = error.Reason();
  }
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(message, "Unable to write to " + FDir.File("Test.ini"));
  EXPECT_EQ(reason, std::errc::file_too_large);
  EXPECT_EQ(FDir.Read("Test.ini"), old);
  EXPECT_EQ(Listing(FDir.Path()), std::set<std::string>{"Test.ini"});
}

}  // namespace

// A file of millions of lines (blank ones, repeated headers, a hundred
// thousand keys in one section) reads as a small one does, and a save of it
// changes only the lines it writes.
TEST(IniLargeFileTest, MillionsOfLinesReadAndSaveAsAFewDo) {
  TTempDir dir;
  std::string text = "[TransferSet]\r\nRecieverCount=2\r\n";
  text += std::string(4'000'000, '\n');
  for (int i = 0; i < 500'000; ++i) text += "[a]\n";
  text += "[Keys]\r\n";
  for (int i = 0; i < 100'000; ++i) {
    text += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  }
  text += "[transferset]\r\nRecieverCount=99\r\nAutoDial=1\r\n";
  text += std::string(1'000'000, '\r');
  dir.Write("Zelvar.ini", text);

  TIniCtrl ini(dir.Path(), "zelvar");
  {
    const TIniLoad load(ini, "Zelvar.ini");
    EXPECT_EQ(ini.ReadInteger("TransferSet", "RecieverCount", 0), 2);
    EXPECT_EQ(ini.ReadBool("TransferSet", "AutoDial", false), true);
    EXPECT_EQ(ini.ReadInteger("Keys", "key0", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Keys", "KEY99999", -1), 99999);
    EXPECT_EQ(ini.ReadInteger("Keys", "key100000", -1), -1);
    EXPECT_EQ(ini.ReadString("a", "anything", "none"), "none");
  }

  {
    TIniSave save(ini, "Zelvar.ini");
    ini.WriteInteger("Keys", "key50000", -5);
    ini.WriteInteger("TransferSet", "AutoDial", 0);
    ini.WriteInteger("a", "Added", 1);
    ini.WriteInteger("Window", "Left", 10);
    save.Commit();
  }
  std::string expected = text;
  expected.replace(expected.find("key50000=50000\n"), 15, "key50000=-5\r\n");
  expected.replace(expected.find("AutoDial=1\r\n"), 12, "AutoDial=0\r\n");
  expected.insert(expected.find("[a]\n") + 4, "Added=1\r\n");
  expected += "[Window]\r\nLeft=10\r\n";
  EXPECT_TRUE(dir.Read("Zelvar.ini") == expected);

  ini.EraseSection("a");
  ini.EraseSection("Keys");
  // (Compared as a whole: a difference shown would be megabytes long.)
  EXPECT_TRUE(dir.Read("Zelvar.ini") ==
              "[TransferSet]\r\nRecieverCount=2\r\n" + std::string(4'000'000, '\n') +
                  "[transferset]\r\nRecieverCount=99\r\nAutoDial=0\r\n" +
                  std::string(1'000'000, '\r') + "[Window]\r\nLeft=10\r\n");
}
