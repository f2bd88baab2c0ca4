/*
 * Runs PrintStatusReport on temporary program folders and checks its exit code, its summary line,
 * the tab-separated receiver lines after it, that nothing reaches stderr, and that nothing on disk
 * changes. Settings, Status and Record build Zelvar.ini and Status.ini text around the fixed clock
 * kNow, so every age in a case is exact. Report captures both the output stream and descriptor 2
 * around one call. Listing snapshots the folder before and after each call to catch any write.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "app/StatusReport.h"
#include "platform/Cp1251.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Fixed clock handed to PrintStatusReport, so every age below is exact. For example, kNow - 7200
// is exactly twice the one-hour interval of receivers 1 and 2.
constexpr std::time_t kNow = 1'800'000'000;

// Two receivers sending every hour (a copy and an upload) and one switched
// off, with what Status.ini says of them.
std::string Settings() {
  // Receiver 1 copies to a folder path, and receiver 2 has FTPEnabled. Receiver 3 has Send=0 and
  // no Status.ini record, so its line always closes the report. The text goes through Utf8ToCp1251
  // like every file content written here.
  return Utf8ToCp1251(
      "[TransferSet]\r\nRecieverCount=3\r\n"
      "[1Reciever]\r\nSend=1\r\nPathName=/mnt/отчёты/\r\nFileName=day.txt\r\nInterval=1:00:00\r\n"
      "[2Reciever]\r\nSend=1\r\nFileName=day.dat\r\nInterval=1:00:00\r\nFTPEnabled=1\r\n"
      "FTPHost=ftp.station\r\n"
      "[3Reciever]\r\nSend=0\r\nFileName=off.txt\r\nInterval=0:10:00\r\n");
}

// Destinations the report prints for receivers 1 and 2. kFirst joins receiver 1's PathName and
// FileName, and Record writes these same strings as Destination.
const char* const kFirst = "/mnt/отчёты/day.txt";
const char* const kSecond = "ftp://ftp.station/day.dat";

// Builds one receiver's Status.ini record. A success of 0 means never delivered, as the 'never
// delivered, failing' case uses. A positive failure count also sets LastFailure ten seconds before
// kNow; otherwise LastFailure is 0. Example: Record(2, kSecond, kNow - 60, 3) records a success a
// minute ago and three failures.
std::string Record(int n, const std::string& destination, std::time_t success, int failures) {
  return "[" + std::to_string(n) + "Reciever]\r\nDestination=" + destination +
         "\r\nLastSuccess=" + std::to_string(success) +
         "\r\nLastFailure=" + std::to_string(failures > 0 ? kNow - 10 : 0) +
         "\r\nFailures=" + std::to_string(failures) +
         "\r\nFailureText=Связь не установлена ftp://ftp.station\r\n";
}

// Status.ini with receiver 1's and receiver 2's records.
std::string Status(std::time_t firstSuccess, int firstFailures, std::time_t secondSuccess,
                   int secondFailures) {
  // Receiver 1's record comes first. Cases that need no record for receiver 1 call Record directly
  // instead.
  return Utf8ToCp1251(Record(1, kFirst, firstSuccess, firstFailures) +
                      Record(2, kSecond, secondSuccess, secondFailures));
}

// Result of one PrintStatusReport call: the returned exit code, what it wrote to its stream, and
// what reached descriptor 2.
struct TReport {
  int Code;
  std::string Text;
  std::string Errors;  // what went to stderr meanwhile
};

// Calls PrintStatusReport once with kNow. It collects the stream output and anything written to
// the process's stderr descriptor during the call.
TReport Report(const std::string& folder) {
  // stderr goes to a file for the call.
  std::fflush(stderr);
  // mkstemp replaces the XXXXXX with a unique suffix, so runs in parallel never share a capture
  // file.
  char errorsName[] = "/tmp/zelvar-status-stderr-XXXXXX";
  const int errorsFd = ::mkstemp(errorsName);
  // Keeps the real stderr so it can be restored afterwards. dup2 then points descriptor 2 at the
  // capture file, catching both stdio writes and raw writes to the descriptor.
  const int savedStderr = ::dup(STDERR_FILENO);
  ::dup2(errorsFd, STDERR_FILENO);

  char* buffer = nullptr;
  std::size_t size = 0;
  // open_memstream owns and grows buffer as output arrives.
  std::FILE* out = ::open_memstream(&buffer, &size);
  const int code = PrintStatusReport(folder, kNow, out);
  // Closing flushes the stream and fixes the final buffer and size; reading them before this could
  // miss output.
  std::fclose(out);

  // Pushes anything the call left in stderr's buffer into the capture file before descriptor 2
  // goes back.
  std::fflush(stderr);
  ::dup2(savedStderr, STDERR_FILENO);
  ::close(savedStderr);
  ::close(errorsFd);
  // Read only after descriptor 2 is restored and the capture descriptor is closed, so the file
  // holds everything written; it is unlinked once read.
  std::ifstream errors(errorsName, std::ios::binary);
  TReport report{code, std::string(buffer, size),
                 std::string(std::istreambuf_iterator<char>(errors), {})};
  ::unlink(errorsName);
  // The open_memstream buffer is heap memory the caller must free.
  std::free(buffer);
  return report;
}

// Everything under a folder, each entry with its kind, size and times, to
// tell that nothing was created, changed or removed.
std::map<std::string, std::string> Listing(const std::string& folder) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  // A missing folder gives an empty map, so the 'missing folder' case compares two empty listings.
  // symlink_status does not follow a link.
  if (!fs::exists(fs::symlink_status(folder, error))) return entries;
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    // lstat describes a link itself, not its target. Mode, size, and nanosecond modification and
    // change times together show a chmod or a rewrite, even one that keeps the size.
    struct stat info {};
    ::lstat(entry->path().c_str(), &info);
    entries[entry->path().string()] =
        std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
        std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " " +
        std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
  }
  return entries;
}

// Makes a file of exactly size bytes by truncation, without writing data. The ASSERT macros return
// only from this helper, so a failure here does not stop the calling case.
void MakeFile(const std::string& path, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);  // sparse: costs no disk
  ::close(fd);
}

// Deterministic filler: a fixed seed and a linear congruential step give the same 4096 bytes on
// every run. Each byte is taken from bits 16 and up of the state.
std::string RandomBytes() {
  std::string bytes;
  unsigned state = 12345;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1103515245 + 12345;
    bytes += static_cast<char>(state >> 16);
  }
  return bytes;
}

}  // namespace

// The exit code and summary line for what may be found in a program folder:
// a problem with the folder or a file says UNKNOWN with its reason and no
// receiver line; the receivers decide otherwise, CRITICAL before WARNING
// before UNKNOWN. Nothing goes to stderr, and nothing in the folder changes.
TEST(StatusReport, ExitCodeAndSummaryForEachCase) {
  using TMake = std::function<void(const TTempDir&)>;
  // Both receivers on time and not failing: receiver 1 delivered an hour ago, receiver 2 a minute
  // ago.
  const TMake fine = [](const TTempDir& dir) {
    dir.Write("Zelvar.ini", Settings());
    dir.Write("Status.ini", Status(kNow - 3600, 0, kNow - 60, 0));
  };
  // Case builder using the standard Zelvar.ini and a Status.ini written exactly as given.
  const auto withStatus = [](std::string status) {
    return [status](const TTempDir& dir) {
      dir.Write("Zelvar.ini", Settings());
      dir.Write("Status.ini", status);
    };
  };
  // Case builder using the given settings, converted with Utf8ToCp1251, beside an all-fine
  // Status.ini.
  const auto withSettings = [](std::string settings) {
    return [settings](const TTempDir& dir) {
      dir.Write("Zelvar.ini", Utf8ToCp1251(settings));
      dir.Write("Status.ini", Status(kNow - 3600, 0, kNow - 60, 0));
    };
  };
  struct TCase {
    const char* Name;
    std::string Folder;  // under the temporary folder; empty: itself
    TMake Make;
    int Code;
    std::string Summary;  // the start of the first line
    int Lines;            // receiver lines after it
    // False for cases that rely on mode 0 denying access; those cases are skipped when running as
    // root.
    bool AsRootToo = true;
  };
  // Codes run 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN. At the boundary, a success at kNow - 7200 is
  // still OK and one at kNow - 7201 is overdue. Overdue with failures gives CRITICAL, and overdue
  // alone gives WARNING. A success later than kNow gives UNKNOWN, unless another receiver is
  // overdue, which outranks it.
  const TCase cases[] = {
      {"missing folder", "missing/", [](const TTempDir&) {}, 3,
       "ZELVAR UNKNOWN: нет папки программы ", 0},
      {"folder is a file", "file", [](const TTempDir& dir) { dir.Write("file", "x"); }, 3,
       "ZELVAR UNKNOWN: папка программы ", 0},
      {"locked folder", "locked/",
       [](const TTempDir& dir) {
         // This folder is left with mode 0; the chmod 0755 at the end of the loop lets the
         // temporary folder be removed.
         fs::create_directory(dir.File("locked"));
         ::chmod(dir.File("locked").c_str(), 0);
       },
       3, "ZELVAR UNKNOWN: папка программы ", 0, false},
      {"missing Zelvar.ini", "", [](const TTempDir& dir) { dir.Write("Status.ini", ""); }, 3,
       "ZELVAR UNKNOWN: нет файла настроек ", 0},
      {"Zelvar.ini a folder", "",
       [](const TTempDir& dir) { fs::create_directory(dir.File("Zelvar.ini")); }, 3,
       "ZELVAR UNKNOWN: файл настроек ", 0},
      {"Zelvar.ini a FIFO", "",
       [](const TTempDir& dir) { ::mkfifo(dir.File("Zelvar.ini").c_str(), 0644); }, 3,
       "ZELVAR UNKNOWN: файл настроек ", 0},
      {"Zelvar.ini a dangling link", "",
       [](const TTempDir& dir) {
         // Points at a file that is never created.
         fs::create_symlink(dir.File("gone.ini"), dir.File("Zelvar.ini"));
       },
       3, "ZELVAR UNKNOWN: файл настроек ", 0},
      {"Zelvar.ini unreadable", "",
       [](const TTempDir& dir) {
         dir.Write("Zelvar.ini", Settings());
         ::chmod(dir.File("Zelvar.ini").c_str(), 0);
       },
       3, "ZELVAR UNKNOWN: файл настроек ", 0, false},
      {"Zelvar.ini random bytes", "",
       [](const TTempDir& dir) { dir.Write("Zelvar.ini", RandomBytes()); }, 3,
       "ZELVAR UNKNOWN: файл настроек ", 0},
      {"Zelvar.ini of 70 MB", "",
       [](const TTempDir& dir) { MakeFile(dir.File("Zelvar.ini"), 70u << 20); }, 3,
       "ZELVAR UNKNOWN: файл настроек ", 0},
      {"empty Zelvar.ini", "", [](const TTempDir& dir) { dir.Write("Zelvar.ini", ""); }, 3,
       "ZELVAR UNKNOWN: в ", 0},
      {"RecieverCount=-3", "",
       withSettings("[TransferSet]\r\nRecieverCount=-3\r\n[1Reciever]\r\nSend=1\r\n"
                    "FileName=a.txt\r\n"),
       3, "ZELVAR UNKNOWN: RecieverCount=-3 меньше нуля в ", 0},
      {"RecieverCount no number", "", withSettings("[TransferSet]\r\nRecieverCount=три\r\n"), 3,
       "ZELVAR UNKNOWN: RecieverCount=три не число в ", 0},
      {"RecieverCount=0", "", withSettings("[TransferSet]\r\nRecieverCount=0\r\n"), 3,
       "ZELVAR UNKNOWN: в ", 0},
      {"no receiver enabled", "",
       withSettings("[TransferSet]\r\nRecieverCount=2\r\n[1Reciever]\r\nSend=0\r\n"
                    "FileName=a.txt\r\n[2Reciever]\r\nSend=1\r\n"),
       3, "ZELVAR UNKNOWN: ни один получатель не включён (получателей: 2)", 2},
      {"Status.ini a folder", "",
       [](const TTempDir& dir) {
         dir.Write("Zelvar.ini", Settings());
         fs::create_directory(dir.File("Status.ini"));
       },
       3, "ZELVAR UNKNOWN: файл состояний ", 0},
      {"Status.ini of 17 MB", "",
       [](const TTempDir& dir) {
         dir.Write("Zelvar.ini", Settings());
         MakeFile(dir.File("Status.ini"), 17u << 20);
       },
       3, "ZELVAR UNKNOWN: файл состояний ", 0},
      {"Status.ini unreadable", "",
       [](const TTempDir& dir) {
         dir.Write("Zelvar.ini", Settings());
         dir.Write("Status.ini", Status(kNow - 3600, 0, kNow - 60, 0));
         ::chmod(dir.File("Status.ini").c_str(), 0);
       },
       3, "ZELVAR UNKNOWN: файл состояний ", 0, false},
      {"all fine", "", fine, 0, "ZELVAR OK: передано вовремя получателей: 2", 3},
      {"just within twice", "", withStatus(Status(kNow - 7200, 0, kNow - 60, 0)), 0,
       "ZELVAR OK: передано вовремя получателей: 2", 3},
      {"failing, not yet overdue", "", withStatus(Status(kNow - 3600, 0, kNow - 60, 3)), 0,
       "ZELVAR OK: передано вовремя получателей: 2", 3},
      {"a fresh station: no Status.ini", "",
       [](const TTempDir& dir) { dir.Write("Zelvar.ini", Settings()); }, 1,
       "ZELVAR WARNING: не передано вовремя получателей: 2 из 2; Status.ini ещё не записан", 3},
      {"overdue without failure", "", withStatus(Status(kNow - 7201, 0, kNow - 60, 0)), 1,
       "ZELVAR WARNING: не передано вовремя получателей: 1 из 2", 3},
      {"never delivered", "", withStatus(Utf8ToCp1251(Record(2, kSecond, kNow - 60, 0))), 1,
       "ZELVAR WARNING: не передано вовремя получателей: 1 из 2", 3},
      {"overdue failing", "", withStatus(Status(kNow - 3600, 0, kNow - 7201, 4)), 2,
       "ZELVAR CRITICAL: не передано вовремя, последняя попытка с ошибкой, получателей: 1 из 2", 3},
      {"never delivered, failing", "", withStatus(Status(kNow - 3600, 0, 0, 1)), 2,
       "ZELVAR CRITICAL: ", 3},
      {"overdue failing beside overdue", "", withStatus(Status(kNow - 9000, 0, kNow - 9000, 2)), 2,
       "ZELVAR CRITICAL: не передано вовремя, последняя попытка с ошибкой, получателей: 1 из 2; "
       "не передано вовремя получателей: 1 из 2",
       3},
      {"success in the future", "", withStatus(Status(kNow + 600, 0, kNow - 60, 0)), 3,
       "ZELVAR UNKNOWN: последняя передача позже текущего времени у получателей: 1 из 2", 3},
      {"success at 9e18", "", withStatus(Status(9'000'000'000'000'000'000, 0, kNow - 60, 0)), 3,
       "ZELVAR UNKNOWN: последняя передача позже текущего времени у получателей: 1 из 2", 3},
      {"future beside overdue", "", withStatus(Status(kNow + 600, 0, kNow - 9000, 0)), 1,
       "ZELVAR WARNING: не передано вовремя получателей: 1 из 2; последняя передача позже", 3},
      {"future beside overdue failing", "", withStatus(Status(kNow + 600, 0, kNow - 9000, 1)), 2,
       "ZELVAR CRITICAL: ", 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!c.AsRootToo && ::geteuid() == 0) continue;  // the mode keeps no root out
    TTempDir dir;
    c.Make(dir);
    // An empty Folder means the temporary folder itself; otherwise the path lies under it and may
    // not exist.
    const std::string folder = c.Folder.empty() ? dir.Path() : dir.File(c.Folder);
    // Taken after Make and before the call, so only changes made by PrintStatusReport can differ
    // at the comparison below.
    const auto before = Listing(dir.Path());

    const TReport report = Report(folder);
    EXPECT_EQ(report.Code, c.Code) << report.Text;
    // With code 0 and three receiver lines, the summary must be the whole first line, so a newline
    // must follow it. Every other summary is checked only as a prefix.
    EXPECT_TRUE(report.Text.starts_with(c.Summary + (c.Code == 0 && c.Lines == 3 ? "\n" : "")))
        << report.Text;
    // One summary line plus c.Lines receiver lines, each ending in a newline. Cases about a folder
    // or file problem expect 0, and 'no receiver enabled' expects one line per configured
    // receiver.
    EXPECT_EQ(std::count(report.Text.begin(), report.Text.end(), '\n'), 1 + c.Lines) << report.Text;
    EXPECT_EQ(report.Errors, "");
    EXPECT_EQ(Listing(dir.Path()), before) << "--status changed the folder";
    ::chmod(folder.c_str(), 0755);
  }
}

// A receiver line holds the number, destination and state, tab-separated. Depending on the state,
// the last success time and failure count follow. Receiver 3, switched off, is always last.
TEST(StatusReport, EachRecieverLineTellsItsState) {
  struct TCase {
    const char* Name;
    std::string Status;
    const char* FirstState;
    // Expected last-success field for receiver 1, or nullptr to check the line only up to its
    // state.
    const char* FirstTime;
    const char* SecondState;
  };
  const TCase cases[] = {
      {"delivered", Status(kNow - 3600, 0, kNow - 60, 0), "передан", nullptr, "передан"},
      {"overdue", Status(kNow - 7201, 0, kNow - 60, 0), "просрочен", nullptr, "передан"},
      {"never", Utf8ToCp1251(Record(2, kSecond, kNow - 60, 0)), "не передавался", "-", "передан"},
      {"failing", Status(kNow - 60, 0, kNow - 9000, 3), "передан", nullptr,
       "ошибка: Связь не установлена ftp://ftp.station"},
      {"future", Status(9'000'000'000'000'000'000, 0, kNow - 60, 0),
       "не определено: последняя передача позже текущего времени", "9000000000000000000",
       "передан"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    dir.Write("Zelvar.ini", Settings());
    dir.Write("Status.ini", c.Status);
    const TReport report = Report(dir.Path());
    // With FirstTime set, the match runs through a failure count of 0 and the line end. For
    // example, 'never' expects '-' and 0 because Status.ini holds no record for receiver 1.
    const std::string first = "\n1\t" + std::string(kFirst) + "\t" + c.FirstState + "\t" +
                              (c.FirstTime != nullptr ? std::string(c.FirstTime) + "\t0\n" : "");
    EXPECT_NE(report.Text.find(first), std::string::npos) << report.Text;
    EXPECT_NE(report.Text.find("\n2\t" + std::string(kSecond) + "\t" + c.SecondState + "\t"),
              std::string::npos)
        << report.Text;
    // Receiver 3 has Send=0 and no Status.ini record, so it shows its switched-off state with '-'
    // and 0 at the very end.
    EXPECT_TRUE(report.Text.ends_with("\n3\toff.txt\tотключён\t-\t0\n")) << report.Text;
  }
}

// Without RecieverCount the program takes one receiver; it has a line only
// when Zelvar.ini says something of it.
TEST(StatusReport, NoLineForARecieverZelvarIniDoesNotHave) {
  TTempDir dir;
  // Only an unrelated section. The count falls back to one receiver, but without a section for it
  // the report names no receiver and gives UNKNOWN.
  dir.Write("Zelvar.ini", "[Common]\r\nLeft=10\r\n");
  const TReport none = Report(dir.Path());
  EXPECT_EQ(none.Code, 3);
  EXPECT_EQ(none.Text, "ZELVAR UNKNOWN: в " + dir.File("Zelvar.ini") + " нет получателей\n");

  // Receiver 1 now exists without RecieverCount and without Status.ini, so it is reported as never
  // delivered, which gives WARNING.
  dir.Write("Zelvar.ini", "[1Reciever]\r\nSend=1\r\nPathName=/x/\r\nFileName=a.txt\r\n");
  const TReport one = Report(dir.Path());
  EXPECT_EQ(one.Code, 1) << one.Text;
  EXPECT_TRUE(one.Text.ends_with("\n1\t/x/a.txt\tне передавался\t-\t0\n")) << one.Text;
}

// The settings file copied from Windows may be named in capitals.
TEST(StatusReport, ReadsZelvarIniInCapitals) {
  TTempDir dir;
  // Only the capitalised name exists, so code 0 shows it was found and read.
  dir.Write("ZELVAR.INI", Settings());
  dir.Write("Status.ini", Status(kNow - 3600, 0, kNow - 60, 0));
  EXPECT_EQ(Report(dir.Path()).Code, 0);
}
