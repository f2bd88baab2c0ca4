#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "log/EventLog.h"
#include "log/FullDisk.h"
#include "platform/Cp1251.h"
#include "platform/FileSystem.h"
#include "platform/TextLines.h"
#include "support/FileChecks.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"

namespace fs = std::filesystem;

namespace {

// One run of the log on one file, as the program has it: loaded at start,
// written line by line, saved at close; the problems it tells, in order.
struct TLogRun {
  explicit TLogRun(int limit = 200) : Limit(limit) {
    Log.OnFileProblem = [this](const std::string& problem) { Problems.push_back(problem); };
  }
  std::vector<std::string> TakeProblems() {
    Dispatcher.RunPending();
    return std::exchange(Problems, {});
  }

  int Limit;
  TTestDispatcher Dispatcher;
  TEventLog Log{Dispatcher, [this] { return Limit; }};
  std::vector<std::string> Problems;
};

std::string Raw(const std::string& path) { return ReadWholeFile(path).value_or("<unreadable>"); }

std::vector<std::string> Numbered(const std::string& stem, int from, int to) {
  std::vector<std::string> lines;
  for (int i = from; i < to; ++i) lines.push_back(stem + std::to_string(i));
  return lines;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// Sets the umask while alive.
class TUmask {
 public:
  explicit TUmask(mode_t mask) : FOld(::umask(mask)) {}
  ~TUmask() { ::umask(FOld); }
  TUmask(const TUmask&) = delete;
  TUmask& operator=(const TUmask&) = delete;

 private:
  mode_t FOld;
};

// What a FIFO's reader has been sent so far.
std::string Drain(int fd) {
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    got.append(buffer, static_cast<std::size_t>(n));
  return got;
}

}  // namespace

// ---------------------------------------------------------------------------
// A full disk: the lines it refuses follow once it has room again.

namespace {

// Lines of `length` characters that take a file of `size` bytes to where it
// has `room` bytes left in its granule (none needed for a granule of 1).
std::vector<std::string> PadLines(std::size_t size, std::size_t room, std::size_t granule) {
  if (granule == 1) return {};
  std::size_t delta = (2 * granule - room - size % granule) % granule;
  if (delta == 1) delta += granule;  // no line is one byte long
  std::vector<std::string> lines;
  while (delta > 0) {
    std::size_t cost = std::min<std::size_t>(delta, 1002);  // the longest line the log keeps whole
    if (delta - cost == 1) --cost;
    lines.push_back(std::string(cost - 2, 'p'));
    delta -= cost;
  }
  return lines;
}

// A refused line: longer than any room a case leaves, a torn line cut off included.
std::string Refused(int i) {
  std::string line = "  refused " + std::to_string(i) + " ";
  return line + std::string(80 - line.size(), 'r');
}

std::vector<std::string> RefusedLines(int from, int to) {
  std::vector<std::string> lines;
  for (int i = from; i < to; ++i) lines.push_back(Refused(i));
  return lines;
}

struct TFullDiskCase {
  const char* Name;
  int Limit;
  int OldLines;          // "old i" in Log.txt before the start
  std::string TornTail;  // then this, without a line end
  bool FullAtStart;      // the disk has no room from before the start on
  int Before;            // lines written while there is room
  std::size_t Room;      // what the file can still grow by once full
  int Refused;           // lines written while the disk is full
  bool CloseOnOnePage;   // then the close, with room for lines but not for a copy
  int Survivors;         // the last refused lines the list still holds at the end
};

class FullDiskTest : public ::testing::TestWithParam<TFullDisk::TKind> {};

}  // namespace

TEST_P(FullDiskTest, RefusedLinesFollowInOrderOnceThereIsRoomAndNoneIsTorn) {
  const std::string torn = Utf8ToCp1251("  13.12.2026 8:47:15 Передано");
  const TFullDiskCase cases[] = {
      {"refused lines follow", 200, 3, "", false, 2, 0, 4, false, 4},
      {"a line taken in part is taken back", 200, 3, "", false, 2, 5, 3, false, 3},
      {"the list keeps fewer than were refused", 8, 0, "", false, 0, 0, 20, false, 8},
      {"full from the start: torn line cut", 200, 3, torn, true, 0, 0, 2, false, 2},
      {"close with room for lines, not for a copy", 200, 100, "", false, 0, 0, 3, true, 3},
  };
  for (const TFullDiskCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string folder = dir.File("disk/");
    fs::create_directory(folder);
    const std::string path = folder + "Log.txt";
    const auto disk = TFullDisk::Make(GetParam(), folder);
    if (!disk->Unavailable().empty()) GTEST_SKIP() << disk->Unavailable();
    TLogRun run(c.Limit);

    // What the file is to hold, in order.
    std::vector<std::string> expected = Numbered(std::string(60, 'o') + " old ", 0, c.OldLines);
    if (c.OldLines > 0 || !c.TornTail.empty()) {
      std::string old = TextFileContent(expected);
      if (c.FullAtStart) {
        const auto pad = PadLines(old.size() + c.TornTail.size(), c.Room, disk->Granule());
        old += TextFileContent(pad);
        expected = expected + pad;
      }
      WriteFileAtomic(path, old + c.TornTail);
    }
    if (c.FullAtStart) {
      ASSERT_EQ(disk->Fill(path, c.Room), c.Room);
    }
    run.Log.LoadFromFile(path);
    for (const std::string& line : Numbered("before ", 0, c.Before)) run.Log.WriteLog(line);
    expected = expected + Numbered("before ", 0, c.Before);
    if (!c.FullAtStart) {
      const auto pad = PadLines(Raw(path).size(), c.Room, disk->Granule());
      for (const std::string& line : pad) run.Log.WriteLog(line);
      expected = expected + pad;
      ASSERT_EQ(disk->Fill(path, c.Room), c.Room);
    }
    ASSERT_TRUE(run.TakeProblems().empty());

    for (const std::string& line : RefusedLines(0, c.Refused)) run.Log.WriteLog(line);
    const std::string whileFull = Raw(path);
    const auto problems = run.TakeProblems();
    bool saved = true;
    if (c.CloseOnOnePage) {
      disk->Free(4096);
      run.Log.WriteLog("* end");
      saved = run.Log.SaveToFile(path);
    } else {
      disk->FreeAll();
      run.Log.WriteLog("  after");
    }
    // Checked once the room is back: under the file size limit even the
    // test's output might not be written.
    // Nothing of the refused lines in the file, not even a part of one.
    EXPECT_EQ(whileFull, TextFileContent(expected));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(
        Contains(problems[0], "Файл журнала не записан \"" + path + "\": " + disk->Reason()))
        << problems[0];
    EXPECT_TRUE(saved);

    expected = expected + RefusedLines(c.Refused - c.Survivors, c.Refused);
    expected.push_back(c.CloseOnOnePage ? "* end" : "  after");
    ASSERT_LE(expected.size(), 2u * static_cast<std::size_t>(c.Limit)) << "no cut in between";
    EXPECT_EQ(Raw(path), TextFileContent(expected));
    EXPECT_TRUE(run.TakeProblems().empty());
  }
}

// Each time the disk fills up anew the operator is told anew.
TEST_P(FullDiskTest, EachOutageIsToldOnce) {
  TTempDir dir;
  const std::string folder = dir.File("disk/");
  fs::create_directory(folder);
  const std::string path = folder + "Log.txt";
  const auto disk = TFullDisk::Make(GetParam(), folder);
  if (!disk->Unavailable().empty()) GTEST_SKIP() << disk->Unavailable();
  TLogRun run;
  run.Log.LoadFromFile(path);
  std::vector<std::string> expected;
  for (int outage = 0; outage < 2; ++outage) {
    for (const std::string& line : PadLines(Raw(path).size(), 0, disk->Granule())) {
      run.Log.WriteLog(line);
      expected.push_back(line);
    }
    disk->Fill(path, 0);
    run.Log.WriteLog(Refused(2 * outage));
    run.Log.WriteLog(Refused(2 * outage + 1));
    const std::size_t told = run.TakeProblems().size();
    disk->FreeAll();
    EXPECT_EQ(told, 1u) << "outage " << outage;
    run.Log.WriteLog("  after " + std::to_string(outage));
    expected = expected + RefusedLines(2 * outage, 2 * outage + 2);
    expected.push_back("  after " + std::to_string(outage));
    EXPECT_TRUE(run.TakeProblems().empty());
  }
  EXPECT_EQ(Raw(path), TextFileContent(expected));
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskTest,
                         ::testing::Values(TFullDisk::TKind::Tmpfs,
                                           TFullDisk::TKind::FileSizeLimit),
                         [](const auto& param) {
                           return param.param == TFullDisk::TKind::Tmpfs ? "Tmpfs"
                                                                         : "FileSizeLimit";
                         });

// ---------------------------------------------------------------------------
// What the start reads: whole lines only, none of them huge.

TEST(LogFileReadTest, ATornLastLineIsNotReadAndIsCutOffTheFile) {
  const std::string torn = Utf8ToCp1251("  13.12.2026 8:47:15 Передано");
  struct TCase {
    const char* Name;
    std::string Content;
    std::vector<std::string> Lines;
  };
  const TCase cases[] = {
      {"whole lines", "a\r\nb\r\n", {"a", "b"}},
      {"a torn last line", "a\r\n" + torn, {"a"}},
      {"a last line ended by CR alone", "a\r\nb\r", {"a", "b"}},
      {"a last line ended by LF alone", "a\nb\n", {"a", "b"}},
      {"nothing but a torn line", torn, {}},
      {"empty", "", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    dir.Write("Log.txt", c.Content);
    TLogRun run;
    run.Log.LoadFromFile(dir.File("Log.txt"));
    EXPECT_EQ(run.Log.Lines(), c.Lines);
    // The next line starts a line of its own.
    run.Log.WriteLog("* next");
    EXPECT_EQ(dir.Read("Log.txt"), TextFileContent(c.Lines + std::vector<std::string>{"* next"}));
  }
}

// A huge line costs no more than a line at the bound, and one without a line
// end (nothing but the start of a line, or its end) is no line at all.
TEST(LogFileReadTest, ALongLineIsCutAtTheBoundAndOneWithoutAnEndIsNotKept) {
  const std::size_t bound = TLogFile::kMaxLineBytes;
  const std::string huge(TLogFile::kMaxTailBytes, 'x');
  const std::string cut = std::string(bound, 'x') + "…";
  struct TCase {
    const char* Name;
    std::string Content;
    std::vector<std::string> Lines;
  };
  const TCase cases[] = {
      {"a 4 MB first line without an end", huge, {}},
      {"a 5 MB first line without an end", huge + std::string(1 << 20, 'x'), {}},
      {"a 4 MB first line with its end",
       huge.substr(0, huge.size() - 100) + "\r\nb\r\n",
       {cut, "b"}},
      {"a line at the bound", std::string(bound, 'y') + "\r\n", {std::string(bound, 'y')}},
      {"a line the tail's start cuts through", "a\r\n" + huge + "\r\nb\r\n", {"b"}},
      {"the tail starting at a line",
       "a\r\n" + huge.substr(0, huge.size() - 5) + "\r\nb\r\n",
       {cut, "b"}},
      {"CR line ends past the tail's start", "a\r" + huge + "xxxxxxxxxx\rb\rc\r", {"b", "c"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    dir.Write("Log.txt", c.Content);
    TLogRun run;
    run.Log.LoadFromFile(dir.File("Log.txt"));
    EXPECT_EQ(run.Log.Lines(), c.Lines);
    run.Log.WriteLog("* next");
    // The cut lines are the file's from now on: the huge ones are gone.
    EXPECT_EQ(Cp1251ToUtf8(dir.Read("Log.txt")),
              Cp1251ToUtf8(TextFileContent(c.Lines + std::vector<std::string>{"* next"})));
  }
}

// ---------------------------------------------------------------------------
// What stands in the place of Log.txt.

namespace {

struct TPlaceCase {
  const char* Name;
  // Puts something at Log.txt in the folder.
  std::function<void(const TTempDir&)> Make;
  std::vector<std::string> Loaded;  // the lines read at start
  std::string Problem;              // part of what the operator is told; empty: nothing
  bool Saved;                       // what the close says
  // Then: what Log.txt is and where the log went.
  std::function<void(const TTempDir&, const std::vector<std::string>& lines)> Check;
};

void Link(const TTempDir& dir, const std::string& target, const std::string& name = "Log.txt") {
  fs::create_symlink(target, dir.File(name));
}

// Log.txt is still the link it was.
void StillLinkTo(const TTempDir& dir, const std::string& target) {
  EXPECT_TRUE(S_ISLNK(ModeOf(dir.File("Log.txt"))));
  std::error_code error;
  EXPECT_EQ(fs::read_symlink(dir.File("Log.txt"), error).string(), target);
}

}  // namespace

TEST(LogFilePlaceTest, LinksAreFollowedAndNoDeviceOrFolderIsReplaced) {
  const TUmask umask(022);
  const TPlaceCase cases[] = {
      {"a link to /dev/zero",
       [](const TTempDir& d) { Link(d, "/dev/zero"); },
       {},
       "не обычный файл",
       false,
       [](const TTempDir& d, const auto&) {
         StillLinkTo(d, "/dev/zero");
         EXPECT_EQ(FilesIn(d.Path()), std::vector<std::string>{"Log.txt"});
       }},
      {"a link to /dev/full",
       [](const TTempDir& d) { Link(d, "/dev/full"); },
       {},
       "не обычный файл",
       false,
       [](const TTempDir& d, const auto&) {
         StillLinkTo(d, "/dev/full");
         EXPECT_EQ(FilesIn(d.Path()), std::vector<std::string>{"Log.txt"});
       }},
      {"a folder",
       [](const TTempDir& d) { fs::create_directory(d.File("Log.txt")); },
       {},
       "не обычный файл",
       false,
       [](const TTempDir& d, const auto&) { EXPECT_TRUE(fs::is_directory(d.File("Log.txt"))); }},
      {"an absolute link to a log elsewhere",
       [](const TTempDir& d) {
         d.Write("logs/real.txt", "old\r\n");
         Link(d, d.File("logs/real.txt"));
       },
       {"old"},
       "",
       true,
       [](const TTempDir& d, const auto& lines) {
         StillLinkTo(d, d.File("logs/real.txt"));
         EXPECT_EQ(d.Read("logs/real.txt"), TextFileContent(lines));
         EXPECT_EQ(ModeOf(d.File("logs/real.txt")) & 07777, 0644u);
       }},
      {"two relative links on the way",
       [](const TTempDir& d) {
         d.Write("logs/real.txt", "old\r\n");
         Link(d, "logs/hop");
         fs::create_symlink("real.txt", d.File("logs/hop"));
       },
       {"old"},
       "",
       true,
       [](const TTempDir& d, const auto& lines) {
         StillLinkTo(d, "logs/hop");
         EXPECT_TRUE(S_ISLNK(ModeOf(d.File("logs/hop"))));
         EXPECT_EQ(d.Read("logs/real.txt"), TextFileContent(lines));
       }},
      {"a link to a log not made yet",
       [](const TTempDir& d) {
         fs::create_directory(d.File("logs"));
         Link(d, "logs/new.txt");
       },
       {},
       "",
       true,
       [](const TTempDir& d, const auto& lines) {
         StillLinkTo(d, "logs/new.txt");
         EXPECT_EQ(d.Read("logs/new.txt"), TextFileContent(lines));
         EXPECT_EQ(ModeOf(d.File("logs/new.txt")) & 07777, 0644u);
       }},
  };
  for (const TPlaceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    c.Make(dir);
    TLogRun run;
    run.Log.LoadFromFile(dir.File("Log.txt"));
    EXPECT_EQ(run.Log.Lines(), c.Loaded);
    run.Log.WriteLog("* start");
    run.Log.WriteLog("* end");
    EXPECT_EQ(run.Log.SaveToFile(dir.File("Log.txt")), c.Saved);
    const auto problems = run.TakeProblems();
    if (c.Problem.empty()) {
      EXPECT_TRUE(problems.empty()) << problems.front();
    } else {
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_TRUE(Contains(problems[0], c.Problem)) << problems[0];
    }
    EXPECT_EQ(run.Log.Lines(), (c.Loaded + std::vector<std::string>{"* start", "* end"}));
    c.Check(dir, run.Log.Lines());
  }
}

// A file made for the log is no wider than the umask allows, 0644 at most; a
// replaced one keeps its mode, 0644 at most.
TEST(LogFilePlaceTest, TheLogIsNeverWiderThan0644NorThanTheUmaskAllows) {
  struct TCase {
    const char* Name;
    mode_t Umask;
    int OldMode;  // -1: no file before
    mode_t Mode;
  };
  const TCase cases[] = {
      {"new, umask 022", 022, -1, 0644},    {"new, umask 077", 077, -1, 0600},
      {"new, umask 0", 0, -1, 0644},        {"new, umask 027", 027, -1, 0640},
      {"old 0666", 022, 0666, 0644},        {"old 0600", 022, 0600, 0600},
      {"old 0640, umask 0", 0, 0640, 0640},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    if (c.OldMode >= 0) {
      dir.Write("Log.txt", "old\r\n");
      ::chmod(dir.File("Log.txt").c_str(), static_cast<mode_t>(c.OldMode));
    }
    const TUmask umask(c.Umask);
    TLogRun run;
    run.Log.LoadFromFile(dir.File("Log.txt"));
    run.Log.WriteLog("* start");
    EXPECT_EQ(ModeOf(dir.File("Log.txt")) & 07777, c.Mode) << "after the start";
    run.Limit = 1;
    for (int i = 0; i < 5; ++i) run.Log.WriteLog("line");  // cut back at twice the limit
    EXPECT_TRUE(run.Log.SaveToFile(dir.File("Log.txt")));
    EXPECT_EQ(ModeOf(dir.File("Log.txt")) & 07777, c.Mode) << "after the close";
    EXPECT_TRUE(run.TakeProblems().empty());
  }
}

// A FIFO in the place of Log.txt is written to and stays a FIFO; lines written
// while no reader is there reach the next reader, as far as the list holds them.
TEST(LogFilePlaceTest, AFifoIsWrittenToNeverReplaced) {
  TTempDir dir;
  const std::string path = dir.File("Log.txt");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  auto openReader = [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); };
  TLogRun run;

  int reader = openReader();
  run.Log.LoadFromFile(path);
  run.Log.WriteLog("a");
  run.Log.WriteLog("b");
  EXPECT_EQ(Drain(reader), "a\r\nb\r\n");
  EXPECT_TRUE(run.TakeProblems().empty());

  // The reader goes: the line waits (no SIGPIPE ends the program).
  ::close(reader);
  run.Log.WriteLog("c");
  auto problems = run.TakeProblems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(Contains(problems[0], "Файл журнала")) << problems[0];
  run.Log.WriteLog("d");  // no reader to open for
  EXPECT_TRUE(run.TakeProblems().empty()) << "told once";

  reader = openReader();
  run.Log.WriteLog("e");
  EXPECT_EQ(Drain(reader), "c\r\nd\r\ne\r\n");
  run.Log.WriteLog("* end");
  EXPECT_TRUE(run.Log.SaveToFile(path));
  EXPECT_EQ(Drain(reader), "* end\r\n") << "the close sends nothing twice";
  ::close(reader);
  EXPECT_TRUE(S_ISFIFO(ModeOf(path)));

  // A FIFO without a reader at the start is not replaced either.
  TLogRun later;
  later.Log.LoadFromFile(path);
  later.Log.WriteLog("x");
  problems = later.TakeProblems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(Contains(problems[0], std::strerror(ENXIO))) << problems[0];
  EXPECT_FALSE(later.Log.SaveToFile(path));
  EXPECT_TRUE(S_ISFIFO(ModeOf(path)));
}

// ---------------------------------------------------------------------------
// A file the program may not write.

namespace {

// Runs body as the user "nobody" in a child process; what it prints comes back.
std::string AsNobody(const std::function<std::string()>& body) {
  int out[2];
  if (::pipe(out) != 0) return "<no pipe>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    std::string said = "<setuid failed>";
    if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) said = body();
    static_cast<void>(::write(out[1], said.data(), said.size()));
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return said;
}

}  // namespace

// A Log.txt of root's, 0644, in a folder anyone may write: another user's run
// reads it, leaves it as it is and says why.
TEST(LogFileOwnerTest, AFileThisUserMayNotWriteIsNotReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a file of another user takes root";
  TTempDir dir;
  ::chmod(dir.Path().c_str(), 0777);
  dir.Write("Log.txt", "old\r\n");
  ::chmod(dir.File("Log.txt").c_str(), 0644);
  struct stat before {};
  ::stat(dir.File("Log.txt").c_str(), &before);

  const std::string said = AsNobody([&] {
    TLogRun run;
    run.Log.LoadFromFile(dir.File("Log.txt"));
    run.Log.WriteLog("new");
    const bool saved = run.Log.SaveToFile(dir.File("Log.txt"));
    const auto problems = run.TakeProblems();
    std::string text = std::to_string(run.Log.Count()) + (saved ? " saved" : " not saved");
    for (const std::string& problem : problems) text += "\n" + problem;
    return text;
  });
  EXPECT_EQ(said, "2 not saved\nФайл журнала не записан \"" + dir.File("Log.txt") +
                      "\": " + std::strerror(EACCES));
  struct stat after {};
  ::stat(dir.File("Log.txt").c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(dir.Read("Log.txt"), "old\r\n");
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"Log.txt"});
}

// On a read-only file system the reason is the system's own.
TEST(LogFileOwnerTest, ReadOnlyFileSystemIsToldAsSuch) {
  struct TCase {
    const char* Name;
    std::string Old;  // empty: no Log.txt
    std::vector<std::string> Loaded;
  };
  const TCase cases[] = {{"Log.txt there", "old\r\n", {"old"}}, {"no Log.txt", "", {}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string folder = dir.File("ro/");
    fs::create_directory(folder);
    if (::geteuid() != 0 || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "mounting a tmpfs takes root";
    }
    if (!c.Old.empty()) WriteFileAtomic(folder + "Log.txt", c.Old);
    const bool readOnly =
        ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    if (readOnly) {
      TLogRun run;
      run.Log.LoadFromFile(folder + "Log.txt");
      EXPECT_EQ(run.Log.Lines(), c.Loaded);
      run.Log.WriteLog("new");
      EXPECT_FALSE(run.Log.SaveToFile(folder + "Log.txt"));
      const auto problems = run.TakeProblems();
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_TRUE(Contains(problems[0], std::strerror(EROFS))) << problems[0];
    }
    ::umount2(folder.c_str(), MNT_DETACH);
    ASSERT_TRUE(readOnly) << "remount read-only: " << std::strerror(errno);
  }
}
