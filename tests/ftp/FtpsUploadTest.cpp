// The FTP client over explicit TLS against real servers started here (vsftpd and
// pyftpdlib with throw-away certificates) and a scripted one for the servers that
// refuse TLS or break it off: what reaches the server, and why a connection is
// refused when it is.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>

#include "net/ftp/FTPClient.h"
#include "platform/FileSystem.h"
#include "support/FtpServerProcess.h"
#include "support/ScriptedFtpServer.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"
#include "support/VsftpdProcess.h"

namespace {

using TKind = TTestCertificates::TKind;

enum class TServer { Vsftpd, Pyftpdlib };
enum class TTrust { CAFile, Pinned, WrongPin, SystemStore };

struct TTlsCase {
  std::string Name;
  TServer Server;
  TKind Certificate;
  TTrust Trust;
  bool Passive;
  std::optional<TTlsFailure> Failure;  // none: the upload arrives
  std::string RemoteFile = "day.dat";
  std::string User = "anonymous";
  std::string Password = "station@";
};
void PrintTo(const TTlsCase& c, std::ostream* os) { *os << c.Name; }

const TTlsCase kCases[] = {
    {"VsftpdActiveWithTheCaFile", TServer::Vsftpd, TKind::Good, TTrust::CAFile, false, {}},
    {"VsftpdPassiveWithTheCaFile", TServer::Vsftpd, TKind::Good, TTrust::CAFile, true, {}},
    {"VsftpdPinnedFingerprint", TServer::Vsftpd, TKind::Good, TTrust::Pinned, true, {}},
    // A pin is trust in that one certificate: its dates and its name do not count.
    {"PinnedExpiredCertificate", TServer::Vsftpd, TKind::Expired, TTrust::Pinned, true, {}},
    {"PinnedCertificateForAnotherHost",
     TServer::Vsftpd,
     TKind::WrongHost,
     TTrust::Pinned,
     false,
     {}},
    {"PinnedFingerprintMismatch", TServer::Vsftpd, TKind::Good, TTrust::WrongPin, true,
     TTlsFailure::FingerprintMismatch},
    {"ExpiredCertificate", TServer::Vsftpd, TKind::Expired, TTrust::CAFile, true,
     TTlsFailure::Expired},
    {"CertificateForAnotherHost", TServer::Vsftpd, TKind::WrongHost, TTrust::CAFile, true,
     TTlsFailure::WrongHost},
    {"CertificateOfAnUnknownIssuer", TServer::Vsftpd, TKind::OtherIssuer, TTrust::CAFile, true,
     TTlsFailure::UnknownIssuer},
    // The test authority is in no system store.
    {"SystemStoreDoesNotKnowTheTestAuthority", TServer::Vsftpd, TKind::Good, TTrust::SystemStore,
     false, TTlsFailure::UnknownIssuer},
    {"PyftpdlibActive",
     TServer::Pyftpdlib,
     TKind::Good,
     TTrust::CAFile,
     false,
     {},
     "day.dat",
     "оператор",
     "пароль"},
    {"PyftpdlibPassiveCyrillicNameAndPassword",
     TServer::Pyftpdlib,
     TKind::Good,
     TTrust::CAFile,
     true,
     {},
     "Сутки №1.dat",
     "оператор",
     "пароль"},
};

std::string Bytes(std::size_t size) {
  std::string content(size, '\0');
  std::mt19937 random(static_cast<unsigned>(size));
  for (auto& c : content) c = static_cast<char>(random());
  return content;
}

class FtpsServers : public ::testing::TestWithParam<TTlsCase> {};

}  // namespace

TEST_P(FtpsServers, UploadOnlyToAServerWhoseCertificateHolds) {
  const TTlsCase& c = GetParam();
  const TTestCertificates& certificates = TTestCertificates::Shared();
  TTempDir home;
  std::unique_ptr<TVsftpdProcess> vsftpd;
  std::unique_ptr<TFtpServerProcess> pyftpdlib;
  std::string host;
  std::string root;
  if (c.Server == TServer::Vsftpd) {
    vsftpd = std::make_unique<TVsftpdProcess>(TVsftpdProcess::TSettings{
        .TlsCert = certificates.Cert(c.Certificate), .TlsKey = certificates.Key(c.Certificate)});
    host = vsftpd->Host();
    root = vsftpd->Root();
  } else {
    pyftpdlib = std::make_unique<TFtpServerProcess>(
        home.Path(), std::vector<std::string>{c.User + ":" + c.Password}, 0,
        TFtpServerProcess::TTls{certificates.Cert(c.Certificate), certificates.Key(c.Certificate)});
    host = "127.0.0.1:" + std::to_string(pyftpdlib->Port());
    root = home.Path();
  }
  TTempDir local;
  const std::string content = Bytes(1u << 20);
  local.Write("FTP.dat", content);

  TFTPClient client;
  client.Host = host;
  client.UserID = c.User;
  client.Password = c.Password;
  client.TimeOut = 10000;
  client.Passive = c.Passive;
  client.TempName = true;
  client.Tls = true;
  if (c.Trust == TTrust::CAFile) client.TlsCAFile = certificates.CaCert();
  if (c.Trust == TTrust::Pinned) client.TlsFingerprint = certificates.Fingerprint(c.Certificate);
  if (c.Trust == TTrust::WrongPin) client.TlsFingerprint = certificates.Fingerprint(TKind::Expired);
  std::vector<TTlsFailure> events;
  client.OnTlsFailure = [&](TTlsFailure failure, const std::string&) { events.push_back(failure); };

  std::optional<TTlsFailure> failure;
  try {
    client.Connect();
    client.Upload(local.File("FTP.dat"), c.RemoteFile);
    client.Disconnect();
  } catch (const ETlsError& error) {
    failure = error.Failure();
  }

  EXPECT_EQ(failure, c.Failure);
  EXPECT_FALSE(client.Connected());
  if (c.Failure) {
    EXPECT_EQ(events, std::vector<TTlsFailure>{*c.Failure});
    EXPECT_TRUE(std::filesystem::is_empty(root));
    // The password never went out: the server saw no log-in.
    if (vsftpd) {
      EXPECT_EQ(vsftpd->Log().find("OK LOGIN"), std::string::npos) << vsftpd->Log();
    }
    return;
  }
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(ReadWholeFile(root + c.RemoteFile).value_or("") == content);
  if (vsftpd) {
    // The data connection was protected, in the control connection's session.
    const auto data = vsftpd->DataConnectionTls();
    ASSERT_EQ(data.size(), 1u) << vsftpd->Log();
    EXPECT_NE(data[0].find(", reused,"), std::string::npos) << data[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FtpsServers, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return test.param.Name; });

namespace {

using namespace FtpScript;

struct TRefusalCase {
  std::string Name;
  std::vector<TReaction> Server;  // how the server differs from an ordinary one
  TTlsFailure Failure;
  // How the failure's reason begins: the server's words, or the library's.
  std::string Reason;
};
void PrintTo(const TRefusalCase& c, std::ostream* os) { *os << c.Name; }

const TRefusalCase kRefusals[] = {
    // No fall-back to plain text: neither the user nor the password goes out.
    {.Name = "ServerWithoutTls",
     .Server = {Reply("AUTH", "500 AUTH not understood")},
     .Failure = TTlsFailure::Refused,
     .Reason = "500 AUTH not understood\r\n"},
    {.Name = "ServerThatDropsTheConnectionInTheHandshake",
     .Server = {CloseAfter("AUTH", "234 Proceed with negotiation")},
     .Failure = TTlsFailure::Handshake,
     .Reason = "TLS handshake failed: "},
    // Its words in plain text are the reason, not the library's complaint.
    {.Name = "ServerThatAnswersTheHandshakeInPlainText",
     .Server = {{.Command = "AUTH", .Reply = "234 Proceed", .Later = "220 this is no TLS"}},
     .Failure = TTlsFailure::Handshake,
     .Reason = "220 this is no TLS\r\n"},
};

class FtpsRefusals : public ::testing::TestWithParam<TRefusalCase> {};

}  // namespace

TEST_P(FtpsRefusals, EndTheLogInBeforeTheUserIsNamed) {
  const TRefusalCase& c = GetParam();
  TScriptedFtpServer server(c.Server);
  TFTPClient client;
  client.Host = "127.0.0.1:" + std::to_string(server.Port());
  client.UserID = "zelvar";
  client.Password = "secret";
  client.TimeOut = 2000;
  client.Tls = true;
  std::vector<TTlsFailure> events;
  std::string detail;
  client.OnTlsFailure = [&](TTlsFailure failure, const std::string& text) {
    events.push_back(failure);
    detail = text;
  };

  try {
    client.Connect();
    ADD_FAILURE() << "logged in";
  } catch (const ETlsError& error) {
    EXPECT_EQ(error.Failure(), c.Failure) << error.what();
  }
  EXPECT_EQ(events, std::vector<TTlsFailure>{c.Failure});
  EXPECT_TRUE(detail.starts_with(c.Reason)) << detail;
  EXPECT_EQ(client.FailureReason(), detail);
  EXPECT_FALSE(client.Connected());
  // What follows AUTH TLS is the client's handshake, or a plain QUIT; never a
  // user or a password.
  const auto commands = server.Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.front(), "AUTH TLS");
  for (const std::string& command : commands) {
    EXPECT_FALSE(command.starts_with("USER") || command.starts_with("PASS")) << command;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FtpsRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& test) { return test.param.Name; });
