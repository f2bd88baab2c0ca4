// A failed delivery says why in the other side's words: the reply of a server
// that refuses the log-in (the real vsftpd, which will not run with a writable
// root inside its chroot, over TLS saying so in plain text after the
// handshake; which lets no one but the anonymous user in; which takes no
// password of a name without an account; which demands TLS of a plain client), with a word of the
// station's where the reply's code says more, the TLS library's reason for a certificate it
// refuses, and the system's reason for a copy into a missing folder or onto a full file system. The
// reason follows the station's line on a line of its own, under that line's switch, and the
// receiver's record keeps it.

#include <filesystem>
#include <memory>

#include "platform/Cp1251.h"
#include "support/SmallFileSystem.h"
#include "support/TestCertificates.h"
#include "support/VsftpdProcess.h"
#include "transfer/TransferFixture.h"

using namespace std::chrono_literals;

namespace {

enum class TDestination {
  AnonymousOnlyFtp,
  LocalUsersFtp,
  TlsOnlyFtp,
  RefusingFtp,
  RefusingFtps,
  ExpiredCertificate,
  MissingFolder,
  FullFileSystem
};

struct TReasonCase {
  std::string Name;
  TDestination Destination;
  bool Logged = true;  // the switch of the station's line
  // The job's lines after the start line; "{host}" and "{target}" stand for
  // the server and the copy's destination.
  std::vector<std::string> Expected;
  // What the receiver's record keeps.
  std::string FailureText;
  std::string FailureReason;
};
void PrintTo(const TReasonCase& c, std::ostream* os) { *os << c.Name; }

const std::string kOops = "500 OOPS: vsftpd: refusing to run with writable root inside chroot()";
const std::string kRefused = "! | Связь не установлена ftp://{host}";
const std::string kJobError = "! | Ошибка при взаимодействии с сервером ftp://{host}";
const std::string kUploadRetry = "! | Повтор передачи через 15 с: day.dat";
const std::string kFailedCopy = "! | Ошибка при передаче: {target}";
const std::string kCopyRetry = "! | Повтор передачи через 15 с: {target}";

std::string ReasonLine(const std::string& reason) { return "! |   Причина: " + reason; }

const std::string kAnonymousOnly =
    "имя пользователя не принято: 530 This FTP server is anonymous only.";
const std::string kLoginIncorrect = "неверный пароль: 530 Login incorrect.";
const std::string kTlsOnly =
    "имя пользователя не принято: 530 Anonymous sessions must use encryption.";

const TReasonCase kCases[] = {
    {.Name = "VsftpdForAnonymousOnly",
     .Destination = TDestination::AnonymousOnlyFtp,
     .Expected = {kRefused, ReasonLine(kAnonymousOnly), kJobError, kUploadRetry},
     .FailureText = "Связь не установлена ftp://{host}",
     .FailureReason = kAnonymousOnly},
    {.Name = "VsftpdRefusingThePassword",
     .Destination = TDestination::LocalUsersFtp,
     .Expected = {kRefused, ReasonLine(kLoginIncorrect), kJobError, kUploadRetry},
     .FailureText = "Связь не установлена ftp://{host}",
     .FailureReason = kLoginIncorrect},
    {.Name = "VsftpdDemandingTlsOfAPlainClient",
     .Destination = TDestination::TlsOnlyFtp,
     .Expected = {kRefused, ReasonLine(kTlsOnly), kJobError, kUploadRetry},
     .FailureText = "Связь не установлена ftp://{host}",
     .FailureReason = kTlsOnly},
    {.Name = "VsftpdRefusingToRun",
     .Destination = TDestination::RefusingFtp,
     .Expected = {kRefused, ReasonLine(kOops), kJobError, kUploadRetry},
     .FailureText = "Связь не установлена ftp://{host}",
     .FailureReason = kOops},
    {.Name = "VsftpdRefusingToRunOverTls",
     .Destination = TDestination::RefusingFtps,
     .Expected = {kRefused, ReasonLine(kOops), kJobError, kUploadRetry},
     .FailureText = "Связь не установлена ftp://{host}",
     .FailureReason = kOops},
    {.Name = "ServerWithAnExpiredCertificate",
     .Destination = TDestination::ExpiredCertificate,
     .Expected = {"! | Сертификат сервера просрочен ftp://{host}",
                  ReasonLine("certificate has expired"), kJobError, kUploadRetry},
     .FailureText = "Сертификат сервера просрочен ftp://{host}",
     .FailureReason = "certificate has expired"},
    // Unlogged, the record keeps it all the same.
    {.Name = "VsftpdRefusingToRunUnlogged",
     .Destination = TDestination::RefusingFtp,
     .Logged = false,
     .Expected = {kJobError},
     .FailureText = "Связь не установлена ftp://{host}",
     .FailureReason = kOops},
    {.Name = "CopyIntoAMissingFolder",
     .Destination = TDestination::MissingFolder,
     .Expected = {kFailedCopy, ReasonLine("No such file or directory"), kCopyRetry},
     .FailureText = "Ошибка при передаче: {target}",
     .FailureReason = "No such file or directory"},
    {.Name = "CopyIntoAMissingFolderUnlogged",
     .Destination = TDestination::MissingFolder,
     .Logged = false,
     .Expected = {},
     .FailureText = "Ошибка при передаче: {target}",
     .FailureReason = "No such file or directory"},
    {.Name = "CopyOntoAFullFileSystem",
     .Destination = TDestination::FullFileSystem,
     .Expected = {kFailedCopy, ReasonLine("No space left on device"), kCopyRetry},
     .FailureText = "Ошибка при передаче: {target}",
     .FailureReason = "No space left on device"},
};

std::string Filled(std::string text, const std::string& host, const std::string& target) {
  for (const auto& [mark, value] : {std::pair{"{host}", host}, std::pair{"{target}", target}}) {
    const auto at = text.find(mark);
    if (at != std::string::npos) text.replace(at, std::string(mark).size(), value);
  }
  return text;
}

class FailureReasons : public TransferFixture, public ::testing::WithParamInterface<TReasonCase> {};

}  // namespace

TEST_P(FailureReasons, FollowTheStationsLineAndStayInTheRecord) {
  const TReasonCase& c = GetParam();
  TRecieverRec& rec = AddReciever("day.dat", 5s);
  std::unique_ptr<TVsftpdProcess> vsftpd;
  std::unique_ptr<TSmallFileSystem> full;
  std::string staged = "data of 1";
  switch (c.Destination) {
    case TDestination::AnonymousOnlyFtp:
    case TDestination::LocalUsersFtp:
    case TDestination::TlsOnlyFtp: {
      const TTestCertificates& certificates = TTestCertificates::Shared();
      TVsftpdProcess::TSettings settings{.LocalUsers =
                                             c.Destination == TDestination::LocalUsersFtp};
      if (c.Destination == TDestination::TlsOnlyFtp) {
        settings.TlsCert = certificates.Cert(TTestCertificates::TKind::Good);
        settings.TlsKey = certificates.Key(TTestCertificates::TKind::Good);
      }
      vsftpd = std::make_unique<TVsftpdProcess>(settings);
      // A refused password is answered only after the system's delay for
      // failed log-ins (pam_unix's 2 s, and vsftpd's own second).
      Options.EdFTPTimeOut = 10;
      rec.FTPEnabled = true;
      rec.FTP = TFTPSet{.Host = vsftpd->Host(),
                        .User = c.Destination == TDestination::TlsOnlyFtp ? "anonymous" : "zelvar",
                        .Pswd = "station@"};
      break;
    }
    case TDestination::RefusingFtp:
    case TDestination::RefusingFtps:
    case TDestination::ExpiredCertificate: {
      const bool refusing = c.Destination != TDestination::ExpiredCertificate;
      if (refusing && !TVsftpdProcess::CanChroot()) {
        GTEST_SKIP() << "vsftpd refuses a writable root only inside a chroot of its own, which "
                        "only root may start: run the tests as root";
      }
      const bool tls = c.Destination != TDestination::RefusingFtp;
      const auto certificate = c.Destination == TDestination::ExpiredCertificate
                                   ? TTestCertificates::TKind::Expired
                                   : TTestCertificates::TKind::Good;
      const TTestCertificates& certificates = TTestCertificates::Shared();
      TVsftpdProcess::TSettings settings{.WritableChrootRoot = refusing};
      if (tls) {
        settings.TlsCert = certificates.Cert(certificate);
        settings.TlsKey = certificates.Key(certificate);
      }
      vsftpd = std::make_unique<TVsftpdProcess>(settings);
      rec.FTPEnabled = true;
      rec.FTP = TFTPSet{.Host = vsftpd->Host(),
                        .User = "anonymous",
                        .Pswd = "station@",
                        .Security = tls ? 1 : 0,
                        .CAFile = tls ? certificates.CaCert() : ""};
      break;
    }
    case TDestination::MissingFolder:
      rec.Transfer.PathName = Dir.File("gone/");
      break;
    case TDestination::FullFileSystem:
      full = std::make_unique<TSmallFileSystem>(64 << 10);
      if (!full->Mounted()) {
        GTEST_SKIP() << "a copy onto a full file system needs a small tmpfs, and "
                     << full->Problem() << ": run the tests as root";
      }
      rec.Transfer.PathName = full->Path();
      staged.assign(1 << 20, 'x');
      break;
  }
  Transfer->BuildDataFile = [&](int n) {
    std::lock_guard guard(Transfer->StagingLock());
    Dir.Write("Send/" + std::to_string(n) + "/FTP.dat", staged);
    Dir.Write("Send/" + std::to_string(n) + "/day.dat", staged);
  };
  Options.ChkLogFTPErr = c.Logged;
  Options.ChkLogErrFiles = c.Logged;

  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());

  const std::string host = rec.FTP.Host;
  const std::string target = rec.Transfer.PathName + "day.dat";
  std::vector<std::string> expected;
  for (const std::string& line : c.Expected) expected.push_back(Filled(line, host, target));
  auto lines = LogTexts();
  lines.erase(lines.begin());  // the start line
  EXPECT_EQ(lines, expected);
  const TDeliveryRecord record = Transfer->DeliveryRecord(1);
  EXPECT_EQ(record.FailureText, Filled(c.FailureText, host, target));
  EXPECT_EQ(record.FailureReason, c.FailureReason);
  const std::string status = Cp1251ToUtf8(Dir.Read("Status.ini"));
  EXPECT_NE(status.find("\r\nFailureReason=" + c.FailureReason + "\r\n"), std::string::npos)
      << status;
  // Nothing arrived, and no part of it.
  if (vsftpd) {
    EXPECT_TRUE(std::filesystem::is_empty(vsftpd->Root()));
  } else if (full) {
    EXPECT_TRUE(std::filesystem::is_empty(full->Path()));
  } else {
    EXPECT_FALSE(std::filesystem::exists(rec.Transfer.PathName));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FailureReasons, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return test.param.Name; });
