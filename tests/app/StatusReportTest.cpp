#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/StatusReport.h"
#include "platform/Cp1251.h"
#include "support/TempDir.h"

namespace {

constexpr std::time_t kNow = 1'800'000'000;

// Two receivers sending every hour (a copy and an upload) and one switched
// off, with what Status.ini says of them.
std::string Settings() {
  return Utf8ToCp1251(
      "[TransferSet]\r\nRecieverCount=3\r\n"
      "[1Reciever]\r\nSend=1\r\nPathName=/mnt/отчёты/\r\nFileName=day.txt\r\nInterval=1:00:00\r\n"
      "[2Reciever]\r\nSend=1\r\nFileName=day.dat\r\nInterval=1:00:00\r\nFTPEnabled=1\r\n"
      "FTPHost=ftp.station\r\n"
      "[3Reciever]\r\nSend=0\r\nFileName=off.txt\r\nInterval=0:10:00\r\n");
}

std::string Record(int n, const std::string& destination, std::time_t success, int failures) {
  return "[" + std::to_string(n) + "Reciever]\r\nDestination=" + destination +
         "\r\nLastSuccess=" + std::to_string(success) +
         "\r\nLastFailure=" + std::to_string(failures > 0 ? kNow - 10 : 0) +
         "\r\nFailures=" + std::to_string(failures) +
         "\r\nFailureText=Связь не установлена ftp://ftp.station\r\n";
}

struct TReport {
  int Code;
  std::string Text;
};

TReport Report(const std::string& folder) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = ::open_memstream(&buffer, &size);
  const int code = PrintStatusReport(folder, kNow, out);
  std::fclose(out);
  TReport report{code, std::string(buffer, size)};
  std::free(buffer);
  return report;
}

}  // namespace

TEST(StatusReport, ExitsZeroOnlyWhenEveryEnabledRecieverWasDeliveredWithinTwiceItsInterval) {
  struct TCase {
    const char* Name;
    std::time_t FirstSuccess;  // 0: never
    int SecondFailures;
    int Code;
    const char* FirstState;
    const char* SecondState;
  };
  const TCase cases[] = {
      {"all fresh", kNow - 3600, 0, 0, "передан", "передан"},
      {"one overdue", kNow - 7201, 0, 1, "просрочен", "передан"},
      {"just within twice", kNow - 7200, 0, 0, "передан", "передан"},
      {"one never delivered", 0, 0, 1, "не передавался", "передан"},
      {"one failing since its success", kNow - 60, 3, 0, "передан",
       "ошибка: Связь не установлена ftp://ftp.station"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    dir.Write("Zelvar.ini", Settings());
    std::string status = Record(2, "ftp://ftp.station/day.dat", kNow - 1800, c.SecondFailures);
    if (c.FirstSuccess != 0) status += Record(1, "/mnt/отчёты/day.txt", c.FirstSuccess, 0);
    dir.Write("Status.ini", Utf8ToCp1251(status));
    const std::string before = dir.Read("Zelvar.ini");

    const TReport report = Report(dir.Path());
    EXPECT_EQ(report.Code, c.Code) << report.Text;
    const std::string first = "1\t/mnt/отчёты/day.txt\t" + std::string(c.FirstState) + "\t";
    const std::string second = "2\tftp://ftp.station/day.dat\t" + std::string(c.SecondState) + "\t";
    EXPECT_NE(report.Text.find("\n" + first), std::string::npos) << report.Text;
    EXPECT_NE(report.Text.find("\n" + second), std::string::npos) << report.Text;
    EXPECT_NE(report.Text.find("\t" + std::to_string(c.SecondFailures) + "\n3\t"),
              std::string::npos)
        << report.Text;
    EXPECT_NE(report.Text.find("\n3\toff.txt\tотключён\t-\t0\n"), std::string::npos) << report.Text;
    EXPECT_TRUE(report.Text.starts_with(c.Code == 0 ? "ZELVAR OK" : "ZELVAR WARNING"));
    EXPECT_EQ(dir.Read("Zelvar.ini"), before);
    EXPECT_FALSE(std::filesystem::exists(dir.File("Send"))) << "a reader created staging folders";
  }
}

TEST(StatusReport, AFolderThatCannotBeReadGivesTwo) {
  TTempDir dir;
  EXPECT_EQ(Report(dir.File("missing/")).Code, 2);
  const std::string locked = dir.File("locked/");
  std::filesystem::create_directory(locked);
  ::chmod(locked.c_str(), 0);
  // As root the mode does not keep a reader out; the missing folder stands.
  if (::geteuid() != 0) {
    EXPECT_EQ(Report(locked).Code, 2);
  }
  const TReport missing = Report(dir.File("missing/"));
  EXPECT_TRUE(missing.Text.starts_with("ZELVAR CRITICAL")) << missing.Text;
}
