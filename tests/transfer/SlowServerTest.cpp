// Deliveries to a server that takes its time (vsftpd held to 1 MB/s): the timer
// cycle and the staging writers go on meanwhile, and a close cuts the upload short.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "platform/Cp1251.h"
#include "platform/FileSystem.h"
#include "support/ChildProcess.h"
#include "support/FileChecks.h"
#include "support/NoStationServices.h"
#include "support/TestCertificates.h"
#include "support/VsftpdProcess.h"
#include "support/WaitUntil.h"
#include "transfer/TransferFixture.h"

using namespace std::chrono_literals;

namespace {

constexpr long kRate = 1 << 20;

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

class SlowServer : public TransferFixture {
 protected:
  TVsftpdProcess Server{{.MaxRate = kRate}};
};

}  // namespace

// The upload holds neither the window nor the writers: while it runs, ticks
// stage and queue another receiver's file every second, and the uploading
// receiver's own staged file is replaced. The server gets the file as it was
// when the upload began.
TEST_F(SlowServer, TicksAndTheWritersGoOnWhileAnUploadRuns) {
  const std::string first(6u << 20, 'A');
  TRecieverRec& ftp = AddReciever("day.dat", 1h);
  ftp.FTPEnabled = true;
  ftp.FTP = TFTPSet{.Host = Server.Host(), .User = "anonymous", .Pswd = "station@"};
  AddReciever("copy.txt", 1s);
  std::filesystem::create_directories(Dir.File("out"));
  Dir.Write("Send/1/FTP.dat", first);
  Options.ChkLogFiles = true;
  Options.ChkLogErrFiles = true;

  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitUntil([&] { return Exists(Server.Root() + "day.dat.part"); }, &Dispatcher));
  const auto uploadRuns = [&] { return Probe().FSending && !Exists(Server.Root() + "day.dat"); };
  for (int tick = 0; tick < 3; ++tick) {
    const std::size_t built = Built.size();
    Dispatcher.Advance(1s);
    // Staged anew; its job waits once, behind the upload.
    EXPECT_EQ(Built.size(), built + 1);
    EXPECT_EQ(Transfer->QueuedJobs(), 2u);
    EXPECT_TRUE(uploadRuns()) << "tick " << tick << " waited for the upload";
  }
  {
    std::lock_guard guard(Transfer->StagingLock());
    ASSERT_FALSE(WriteFileAtomic(Dir.File("Send/1/FTP.dat"), "the next interval"));
  }
  EXPECT_TRUE(uploadRuns()) << "the writer waited for the upload";

  ASSERT_TRUE(WaitForWorker());
  const std::string stored = ReadWholeFile(Server.Root() + "day.dat").value_or("<missing>");
  EXPECT_TRUE(stored == first) << stored.size() << " bytes: " << stored.substr(0, 40) << "\n"
                               << ::testing::PrintToString(LogTexts());
  EXPECT_FALSE(Exists(Server.Root() + "day.dat.part"));
  EXPECT_EQ(Dir.Read("out/copy.txt").substr(0, 10), "data of 2 ");
}

// SIGTERM while the real program uploads to a slow server without an FTP time
// limit: the upload is aborted after its grace, logged as failed before the end
// line, and the server keeps no half file, neither under the final name nor
// under the temporary one, whose delete the close waits for; over TLS too.
class SlowServerClose : public ::testing::TestWithParam<bool> {};

TEST_P(SlowServerClose, SigtermDuringASlowUploadEndsTheProgramWithinTenSeconds) {
  const bool tls = GetParam();
  const TTestCertificates& certificates = TTestCertificates::Shared();
  TNoStationServices isolation;
  TVsftpdProcess::TSettings settings{.MaxRate = kRate};
  std::string security;
  if (tls) {
    settings.TlsCert = certificates.Cert(TTestCertificates::TKind::Good);
    settings.TlsKey = certificates.Key(TTestCertificates::TKind::Good);
    security = "FTPSecurity=1\r\nFTPCAFile=" + certificates.CaCert() + "\r\n";
  }
  TVsftpdProcess server(settings);
  TTempDir dir;
  dir.Write("Zelvar.ini",
            Utf8ToCp1251("[TransferSet]\r\nRecieverCount=1\r\nAutoConnect=1\r\n"
                         "LogFiles=1\r\nLogErrFiles=1\r\nChkFTPTimeOut=1\r\nYRMCon=0\r\n"
                         "[1Reciever]\r\nSend=1\r\nFileName=day.dat\r\nInterval=0:00:01\r\n"
                         "FTPEnabled=1\r\nFTPHost=" +
                         server.Host() + "\r\nFTPUser=anonymous\r\nFTPP=station@\r\n" + security));
  dir.Write("Send/1/FTP.dat", std::string(64u << 20, 'z'));
  TChildProcess program(ZELVAR_BINARY, {},
                        {"ZELVAR_HOME=" + dir.Path(), "QT_QPA_PLATFORM=offscreen"});

  ASSERT_TRUE(WaitUntil([&] { return Exists(server.Root() + "day.dat.part"); }, 60s));
  program.Signal(SIGTERM);
  ASSERT_EQ(program.WaitFor(10s), 0) << "the close waited for the upload";

  EXPECT_FALSE(Exists(server.Root() + "day.dat"));
  EXPECT_FALSE(Exists(server.Root() + "day.dat.part"));
  const auto lines = TextFileLines(dir.File("Log.txt"));
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().ends_with(" Завершение работы.")) << lines.back();
  const auto failed = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.ends_with(" Ошибка при передаче: day.dat");
  });
  EXPECT_LT(failed - lines.begin() + 1, static_cast<long>(lines.size()));
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, SlowServerClose, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Tls" : "Plain"; });
