// A failure's reason, kept beside its text in Status.ini, is shown wherever
// the failure is: the panel's line and `zelvar --status`. A Status.ini of an
// older version, without the reason, shows the text alone; one the station
// wrote after a server refused its file shows the reason the log gave.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/DeliveryStateLine.h"
#include "app/StatusReport.h"
#include "app/ZelvarForm.h"
#include "platform/Cp1251.h"
#include "support/NoStationServices.h"
#include "support/ScriptedFtpServer.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"
#include "support/WaitUntil.h"
#include "transfer/DeliveryStatus.h"

namespace {

constexpr std::time_t kNow = 1'800'000'000;

// Collects what PrintStatusReport writes into a string through open_memstream: buffer and size
// hold the text only once the stream is closed, and the buffer is then released with free.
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
  // The first row's Status.ini holds a FailureReason line, so the shown text is FailureText, then
  // ", причина: ", then that reason; the second row has none, so FailureText stands alone.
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
    // One sending receiver with FTP to ftp.station, encoded to CP1251 as Status.ini is below.
    dir.Write("Zelvar.ini",
              Utf8ToCp1251("[TransferSet]\r\nRecieverCount=1\r\n[1Reciever]\r\nSend=1\r\n"
                           "FileName=day.dat\r\nInterval=1:00:00\r\nFTPEnabled=1\r\n"
                           "FTPHost=ftp.station\r\n"));
    // ReasonKey goes last; when it is empty the file ends with the FailureText line. LastFailure
    // is set 10 s before kNow, so the failure comes just before the report's "now".
    dir.Write(
        "Status.ini",
        Utf8ToCp1251("[1Reciever]\r\nDestination=ftp://ftp.station/day.dat\r\nLastSuccess=0\r\n"
                     "LastFailure=" +
                     std::to_string(kNow - 10) +
                     "\r\nFailures=1\r\nFailureText=Связь не установлена ftp://ftp.station\r\n" +
                     c.ReasonKey));
    // Reads receiver 1's record for this destination from the Status.ini just written.
    const TDeliveryRecord record = TDeliveryStatus(dir.Path()).Get(1, "ftp://ftp.station/day.dat");
    const std::string line = DeliveryStateLine(record, std::nullopt, std::nullopt);
    // The line ends with ": " and the shown text, so nothing may follow the reason.
    EXPECT_TRUE(line.ends_with(std::string(": ") + c.Shown)) << line;
    const std::string report = StatusReport(dir.Path());
    // The report's columns are tab-separated, so the text must fill its whole column after
    // "ошибка: ".
    EXPECT_NE(report.find(std::string("\tошибка: ") + c.Shown + "\t"), std::string::npos) << report;
  }
}

TEST(FailureReasonShown, OfAnUploadTheServerRefused) {
  TNoStationServices isolation;
  TTempDir dir;
  TTestDispatcher dispatcher;
  TScriptedMessages messages;
  TZelvarForm form(dispatcher, messages, dir.Path());
  // The scripted server takes the upload's data and then answers with a 552 reply.
  TScriptedFtpServer server({FtpScript::AfterData("552 Exceeded storage allocation.")});
  // AutoConnect starts transfer at FormCreate, and the one-second Interval makes the receiver due
  // after one second of dispatcher time.
  dir.Write("Zelvar.ini",
            "[TransferSet]\r\nRecieverCount=1\r\nAutoConnect=1\r\nYRMCon=0\r\n"
            "[1Reciever]\r\nSend=1\r\nFileName=day.dat\r\nInterval=0:00:01\r\n"
            "FTPEnabled=1\r\nFTPHost=127.0.0.1:" +
                std::to_string(server.Port()) + "\r\nFTPUser=zelvar\r\nFTPP=secret\r\n");
  // The staged file that receiver 1 uploads.
  dir.Write("Send/1/FTP.dat", "today");
  form.FormCreate();
  dispatcher.Advance(std::chrono::seconds(1));  // the receiver falls due
  // Written once the queue is empty.
  ASSERT_TRUE(WaitUntil(
      [&] {
        // Status.ini is reread until it holds a FailureReason key, with the dispatcher passed so
        // that its tasks keep running while the test waits.
        return Cp1251ToUtf8(dir.Read("Status.ini")).find("FailureReason=") != std::string::npos;
      },
      &dispatcher));

  // The test expects the 552 reply to be shown after "нет места на сервере: ", following the
  // transfer error text and ", причина: ".
  const std::string shown =
      "Ошибка при передаче: day.dat, причина: нет места на сервере: 552 Exceeded storage "
      "allocation.";
  const std::string line = form.RecieverStateLine(1);
  EXPECT_NE(line.find(": " + shown), std::string::npos) << line;
  const std::string report = StatusReport(dir.Path());
  EXPECT_NE(report.find("\tошибка: " + shown + "\t"), std::string::npos) << report;
}
