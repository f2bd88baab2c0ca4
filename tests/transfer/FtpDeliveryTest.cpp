// FTP jobs of the worker delivered to a real server.

#include <filesystem>

#include "platform/FileSystem.h"
#include "support/Ipv6Loopback.h"
#include "support/TestCertificates.h"
#include "support/VsftpdProcess.h"
#include "transfer/FtpDeliveryFixture.h"

using namespace std::chrono_literals;

namespace {

struct TSwitchCase {
  std::string Name;
  bool LogConnect;
  bool LogFiles;
  std::string DestFile;
  std::vector<std::string> Expected;  // "{host}" stands for the receiver's host
};
void PrintTo(const TSwitchCase& c, std::ostream* os) { *os << c.Name; }

const TSwitchCase kSwitchCases[] = {
    {"AllLinesWithACyrillicName",
     true,
     true,
     "сутки.dat",
     {"  | Установлена связь с ftp://{host}", "  | Передача: сутки.dat",
      "  | Передано: сутки.dat"}},
    {"ConnectLineOnly", true, false, "day.dat", {"  | Установлена связь с ftp://{host}"}},
    {"FileLinesOnly", false, true, "day.dat", {"  | Передача: day.dat", "  | Передано: day.dat"}},
    {"NoLines", false, false, "day.dat", {}},
};

class FtpSwitches : public FtpDeliveryFixture, public ::testing::WithParamInterface<TSwitchCase> {};

}  // namespace

TEST_P(FtpSwitches, TheStagedFileArrivesUnderTheDestinationName) {
  const TSwitchCase& c = GetParam();
  AddFtpReciever(c.DestFile, RealHost(), "zelvar", "secret");
  Options.ChkLogFTPConnect = c.LogConnect;
  Options.ChkLogFiles = c.LogFiles;
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());

  EXPECT_EQ(Home.Read(c.DestFile), "data of 1 #1");
  // The receiver's folder plays no part in an upload.
  EXPECT_FALSE(std::filesystem::exists(Dir.File("out")));
  std::vector<std::string> expected;
  for (std::string line : c.Expected) {
    const auto at = line.find("{host}");
    if (at != std::string::npos) line.replace(at, 6, RealHost());
    expected.push_back(line);
  }
  EXPECT_EQ(JobLines(), expected);
  EXPECT_FALSE(Probe().FFTPError);
  // The upload closes the connection it opened.
  EXPECT_FALSE(Probe().FTPClient1.Connected());
}

INSTANTIATE_TEST_SUITE_P(LogSwitches, FtpSwitches, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& test) { return test.param.Name; });

TEST_F(FtpDeliveryFixture, AnExistingSourceFileIsUploadedInsteadOfTheStagedOne) {
  TRecieverRec& rec = AddFtpReciever("day.dat", RealHost(), "zelvar", "secret");
  rec.Transfer.SourcePathName = Dir.File("src/");
  rec.Transfer.SourceFileName = "report.bin";
  Dir.Write("src/report.bin", std::string("from the source\0\xff\r\n", 20));
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  EXPECT_EQ(Home.Read("day.dat"), std::string("from the source\0\xff\r\n", 20));

  // Once the source is gone the staged file goes instead, over a new connection.
  std::filesystem::remove(Dir.File("src/report.bin"));
  Dispatcher.Advance(5s);
  ASSERT_TRUE(WaitForWorker());
  EXPECT_EQ(Home.Read("day.dat"), "data of 1 #2");
  EXPECT_EQ(Built, (std::vector<int>{1, 1}));
}

namespace {

// A vsftpd of the test's settings, and receivers that upload to it anonymously.
class VsftpdUploads : public TransferFixture {
 protected:
  explicit VsftpdUploads(const TVsftpdProcess::TSettings& settings) : Server(settings) {}

  // An FTP receiver with the given mode and trust, and its staged file.
  TRecieverRec& AddUpload(const std::string& fileName, TFTPSet ftp) {
    TRecieverRec& rec = AddReciever(fileName, 1h);
    rec.FTPEnabled = true;
    ftp.Host = Server.Host();
    ftp.User = "anonymous";
    ftp.Pswd = "station@";
    rec.FTP = ftp;
    Dir.Write("Send/" + std::to_string(List.Count()) + "/FTP.dat", "staged " + fileName);
    return rec;
  }

  TVsftpdProcess Server;
};

// A server with active mode off, as most are today.
class PassiveOnlyServer : public VsftpdUploads {
 protected:
  PassiveOnlyServer() : VsftpdUploads({.ActiveMode = false}) {}
};

}  // namespace

// Each receiver's mode and temporary name reach the server: the passive ones get
// through, with or without the temporary name, the active one is refused, in the
// server's words to PORT.
TEST_F(PassiveOnlyServer, EachRecieverUploadsInItsOwnMode) {
  AddUpload("passive.dat", {.Passive = true, .TempName = true});
  AddUpload("active.dat", {.Passive = false, .TempName = true});
  AddUpload("direct.dat", {.Passive = true, .TempName = false});
  Options.ChkLogFTPConnect = false;
  Options.ChkLogFiles = true;
  Options.ChkLogErrFiles = true;
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());

  EXPECT_EQ(ReadWholeFile(Server.Root() + "passive.dat").value_or(""), "staged passive.dat");
  EXPECT_EQ(ReadWholeFile(Server.Root() + "direct.dat").value_or(""), "staged direct.dat");
  EXPECT_FALSE(std::filesystem::exists(Server.Root() + "active.dat"));
  const std::vector<std::string> expected = {"  | Запуск передачи данных.",
                                             "  | Передача: passive.dat",
                                             "  | Передано: passive.dat",
                                             "  | Передача: active.dat",
                                             "! | Ошибка при передаче: active.dat",
                                             "! |   Причина: 550 Permission denied.",
                                             "! | Повтор передачи через 15 с: active.dat",
                                             "  | Передача: direct.dat",
                                             "  | Передано: direct.dat"};
  EXPECT_EQ(LogTexts(), expected);
  const std::string log = Server.Log();
  EXPECT_NE(log.find("passive.dat.part\", 18 bytes"), std::string::npos) << log;
  EXPECT_NE(log.find("direct.dat\", 17 bytes"), std::string::npos) << log;
  EXPECT_EQ(log.find("direct.dat.part"), std::string::npos) << log;
}

namespace {

// A vsftpd that takes only FTPS, with a certificate of the tests' authority.
class FtpsServer : public VsftpdUploads {
 protected:
  FtpsServer()
      : VsftpdUploads({.TlsCert = TTestCertificates::Shared().Cert(TTestCertificates::TKind::Good),
                       .TlsKey = TTestCertificates::Shared().Key(TTestCertificates::TKind::Good)}) {
  }

  const TTestCertificates& Certificates = TTestCertificates::Shared();
};

std::string WithoutColons(std::string text) {
  std::erase(text, ':');
  return text;
}

}  // namespace

// A receiver set to TLS trusts the CA file of the program folder it names; one
// whose pinned fingerprint is not the server's is refused with its own line and
// the fingerprint the server showed as the reason, before its password is
// sent, and the worker goes on.
TEST_F(FtpsServer, TheReceiversTrustDecidesAndARefusalIsLoggedWithItsReason) {
  Dir.Write("station-ca.pem", ReadWholeFile(Certificates.CaCert()).value_or(""));
  AddUpload("trusted.dat", {.Security = 1, .CAFile = "station-ca.pem"});
  AddUpload(
      "pinned.dat",
      {.Security = 1, .Fingerprint = Certificates.Fingerprint(TTestCertificates::TKind::Expired)});
  Options.ChkLogFTPConnect = false;
  Options.ChkLogFiles = true;
  Options.ChkLogErrFiles = true;
  Options.ChkLogFTPErr = true;
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());

  EXPECT_EQ(ReadWholeFile(Server.Root() + "trusted.dat").value_or(""), "staged trusted.dat");
  EXPECT_FALSE(std::filesystem::exists(Server.Root() + "pinned.dat"));
  const std::string host = Server.Host();
  const std::vector<std::string> expected = {
      "  | Запуск передачи данных.",
      "  | Передача: trusted.dat",
      "  | Передано: trusted.dat",
      "! | Отпечаток сертификата сервера не совпадает ftp://" + host,
      "! |   Причина: certificate fingerprint " +
          WithoutColons(Certificates.Fingerprint(TTestCertificates::TKind::Good)),
      "! | Ошибка при взаимодействии с сервером ftp://" + host,
      "! | Повтор передачи через 15 с: pinned.dat"};
  EXPECT_EQ(LogTexts(), expected);
  const std::string log = Server.Log();
  EXPECT_EQ(log.find("OK LOGIN"), log.rfind("OK LOGIN")) << "the pinned receiver logged in";
}

// An IPv6 server is reached in both modes, and the log shows the host as the
// receiver's settings write it.
TEST_F(FtpDeliveryFixture, AnIpv6HostIsReachedAndLoggedAsWritten) {
  const std::string problem = Ipv6LoopbackProblem();
  if (!problem.empty()) GTEST_SKIP() << "IPv6 loopback not usable here: " << problem;
  TFtpServerProcess server(Home.Path(), {"zelvar:secret"}, 0, {}, "::1");
  const std::string host = "[::1]:" + std::to_string(server.Port());
  AddFtpReciever("active.dat", host, "zelvar", "secret");
  AddFtpReciever("passive.dat", host, "zelvar", "secret").FTP.Passive = true;
  Options.ChkLogFTPConnect = true;
  Options.ChkLogFiles = true;
  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());

  EXPECT_EQ(Home.Read("active.dat"), "data of 1 #1");
  EXPECT_EQ(Home.Read("passive.dat"), "data of 2 #2");
  const std::vector<std::string> expected = {"  | Установлена связь с ftp://" + host,
                                             "  | Передача: active.dat",
                                             "  | Передано: active.dat",
                                             "  | Установлена связь с ftp://" + host,
                                             "  | Передача: passive.dat",
                                             "  | Передано: passive.dat"};
  EXPECT_EQ(JobLines(), expected);
}
