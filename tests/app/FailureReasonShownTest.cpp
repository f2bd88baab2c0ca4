// A failure's reason, kept beside its text in Status.ini, is shown wherever
// the failure is: the panel's line and `zelvar --status`. A Status.ini of an
// older version, without the reason, shows the text alone.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/DeliveryStateLine.h"
#include "app/StatusReport.h"
#include "platform/Cp1251.h"
#include "support/TempDir.h"
#include "transfer/DeliveryStatus.h"

namespace {

constexpr std::time_t kNow = 1'800'000'000;

std::string StatusReport(const std::string& folder) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = ::open_memstream(&buffer, &size);
  PrintStatusReport(folder, kNow, out);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

}  // namespace

TEST(FailureReasonShown, InThePanelsLineAndTheStatusReport) {
  struct TCase {
    const char* Name;
    const char* ReasonKey;  // the line Status.ini holds, if any
    const char* Shown;
  };
  const TCase cases[] = {
      {"with its reason",
       "FailureReason=500 OOPS: vsftpd: refusing to run with writable root inside chroot()\r\n",
       "Связь не установлена ftp://ftp.station, причина: 500 OOPS: vsftpd: refusing to run with "
       "writable root inside chroot()"},
      {"kept by an older version", "", "Связь не установлена ftp://ftp.station"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    dir.Write("Zelvar.ini",
              Utf8ToCp1251("[TransferSet]\r\nRecieverCount=1\r\n[1Reciever]\r\nSend=1\r\n"
                           "FileName=day.dat\r\nInterval=1:00:00\r\nFTPEnabled=1\r\n"
                           "FTPHost=ftp.station\r\n"));
    dir.Write(
        "Status.ini",
        Utf8ToCp1251("[1Reciever]\r\nDestination=ftp://ftp.station/day.dat\r\nLastSuccess=0\r\n"
                     "LastFailure=" +
                     std::to_string(kNow - 10) +
                     "\r\nFailures=1\r\nFailureText=Связь не установлена ftp://ftp.station\r\n" +
                     c.ReasonKey));
    const TDeliveryRecord record = TDeliveryStatus(dir.Path()).Get(1, "ftp://ftp.station/day.dat");
    const std::string line = DeliveryStateLine(record, std::nullopt, std::nullopt);
    EXPECT_TRUE(line.ends_with(std::string(": ") + c.Shown)) << line;
    const std::string report = StatusReport(dir.Path());
    EXPECT_NE(report.find(std::string("\tошибка: ") + c.Shown + "\t"), std::string::npos) << report;
  }
}
