// The FTPS servers and certificates that the client's TLS tests stand on,
// checked with clients of other makers: curl in passive mode (Debian 12's curl
// 7.88 sends the data unencrypted after it accepts the server's connection in
// active mode), and Python's ftplib. A fault found here is in the fixtures, not
// the client; active mode is covered by the client's own tests.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <set>

#include "platform/FileSystem.h"
#include "support/ChildProcess.h"
#include "support/FtpServerProcess.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"
#include "support/VsftpdProcess.h"

namespace {

using TKind = TTestCertificates::TKind;

constexpr auto kClientBound = std::chrono::seconds(30);

std::string Bytes(std::size_t size, unsigned seed) {
  std::string content(size, '\0');
  std::mt19937 random(seed);
  for (auto& c : content) c = static_cast<char>(random());
  return content;
}

enum class TServer { Vsftpd, Pyftpdlib };
const char* Name(TServer server) { return server == TServer::Vsftpd ? "vsftpd" : "pyftpdlib"; }
void PrintTo(TServer server, std::ostream* os) { *os << Name(server); }

// Either real server with FTPS required, serving a folder of its own.
class TTlsServer {
 public:
  TTlsServer(TServer server, TKind cert) {
    const auto& certs = TTestCertificates::Shared();
    if (server == TServer::Vsftpd) {
      FVsftpd = std::make_unique<TVsftpdProcess>(
          TVsftpdProcess::TSettings{.TlsCert = certs.Cert(cert), .TlsKey = certs.Key(cert)});
      FUserName = "anonymous";
      FPassword = "station";
    } else {
      FHome.emplace();
      FPyftpdlib = std::make_unique<TFtpServerProcess>(
          FHome->Path(), std::vector<std::string>{"station:secret"}, 0,
          TFtpServerProcess::TTls{certs.Cert(cert), certs.Key(cert)});
      FUserName = "station";
      FPassword = "secret";
    }
  }

  std::string Url(const std::string& name) const {
    return "ftp://" + FUserName + ":" + FPassword + "@127.0.0.1:" + std::to_string(Port()) + "/" +
           name;
  }
  int Port() const { return FVsftpd ? FVsftpd->Port() : FPyftpdlib->Port(); }
  std::string Root() const { return FVsftpd ? FVsftpd->Root() : FHome->Path(); }
  const std::string& UserName() const { return FUserName; }
  const std::string& Password() const { return FPassword; }
  const TVsftpdProcess* Vsftpd() const { return FVsftpd.get(); }

 private:
  std::optional<TTempDir> FHome;
  std::unique_ptr<TVsftpdProcess> FVsftpd;
  std::unique_ptr<TFtpServerProcess> FPyftpdlib;
  std::string FUserName;
  std::string FPassword;
};

struct TRun {
  int Status = -1;     // exit code; -1 if it outlived its bound
  std::string Output;  // what it said of itself
};

// curl with its messages written to a file of the scratch folder.
TRun Curl(const TTempDir& scratch, std::vector<std::string> args) {
  const std::string errors = scratch.File("curl-errors.txt");
  args.insert(args.begin(), {"-sS", "--max-time", "20", "--stderr", errors});
  TChildProcess curl("/usr/bin/curl", args);
  return {curl.WaitFor(kClientBound).value_or(-1), scratch.Read("curl-errors.txt")};
}

class TlsServerUpload : public ::testing::TestWithParam<TServer> {};

// The file is small, so that it has left the client before the client closes:
// curl closes the data connection with the server's TLS 1.3 session
// ticket unread, so their kernel sends a reset, which throws away whatever
// they had not sent yet (with vsftpd, about one upload of 1 MB in three).
TEST_P(TlsServerUpload, TheFileArrivesWholeOverProtectedConnections) {
  TTlsServer server(GetParam(), TKind::Good);
  TTempDir local;
  const std::string content = Bytes(20000, 11);
  local.Write("day.dat", content);

  const TRun run = Curl(local, {"--ssl-reqd", "--cacert", TTestCertificates::Shared().CaCert(),
                                "-T", local.File("day.dat"), server.Url("day.dat")});

  ASSERT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(ReadWholeFile(server.Root() + "day.dat").value_or("<missing>"), content);
  if (server.Vsftpd() != nullptr) {
    // One data connection, which resumed the control connection's session.
    const auto handshakes = server.Vsftpd()->DataConnectionTls();
    ASSERT_EQ(handshakes.size(), 1u) << server.Vsftpd()->Log();
    EXPECT_NE(handshakes[0].find(", reused,"), std::string::npos) << handshakes[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, TlsServerUpload,
                         ::testing::Values(TServer::Vsftpd, TServer::Pyftpdlib));

class TlsServerRefusesClearText : public ::testing::TestWithParam<TServer> {};

TEST_P(TlsServerRefusesClearText, ALogInWithoutTlsAndDataWithoutProtection) {
  TTlsServer server(GetParam(), TKind::Good);
  TTempDir local;
  local.Write("day.dat", "clear");

  const TRun plain = Curl(local, {"-T", local.File("day.dat"), server.Url("plain.dat")});
  EXPECT_EQ(plain.Status, 67) << plain.Output;  // CURLE_LOGIN_DENIED
  // TLS for the log-in, PROT C for the data.
  const TRun clearData =
      Curl(local, {"--ftp-ssl-control", "--cacert", TTestCertificates::Shared().CaCert(), "-T",
                   local.File("day.dat"), server.Url("clear.dat")});
  EXPECT_NE(clearData.Status, 0) << clearData.Output;
  EXPECT_FALSE(std::filesystem::exists(server.Root() + "plain.dat"));
  EXPECT_FALSE(std::filesystem::exists(server.Root() + "clear.dat"));
}

INSTANTIATE_TEST_SUITE_P(Servers, TlsServerRefusesClearText,
                         ::testing::Values(TServer::Vsftpd, TServer::Pyftpdlib),
                         [](const auto& c) { return std::string(Name(c.param)); });

// Python's ftplib as another client, for what curl always does right:
// it ends the data connection with the TLS close_notify ("clean") or closes
// the socket without it ("cut"), as a cut line or a client that loses the end
// of the file would. The data connection resumes the control connection's
// session, which vsftpd requires. Writes the server's last reply to a file.
constexpr const char* kPythonUpload = R"(
import ftplib, ssl, sys
port, user, password, ca, name, ending, answer = sys.argv[1:]
class Client(ftplib.FTP_TLS):
    def ntransfercmd(self, cmd, rest=None):
        conn, size = ftplib.FTP.ntransfercmd(self, cmd, rest)
        return self.context.wrap_socket(conn, server_hostname=self.host,
                                        session=self.sock.session), size
ftp = Client(context=ssl.create_default_context(cafile=ca), timeout=20)
ftp.connect("127.0.0.1", int(port))
ftp.login(user, password)
ftp.prot_p()
data, _ = ftp.ntransfercmd("STOR " + name)
data.sendall(b"x" * 20000)
if ending == "clean":
    data.unwrap()
data.close()
try:
    reply = ftp.voidresp()
except ftplib.Error as error:
    reply = str(error)
open(answer, "w").write(reply)
)";

struct TEndingCase {
  TServer Server;
  bool Clean;
  const char* Reply;
};
void PrintTo(const TEndingCase& c, std::ostream* os) {
  *os << Name(c.Server) << (c.Clean ? " clean" : " cut");
}

class TlsServerUploadEnding : public ::testing::TestWithParam<TEndingCase> {};

// A server that took a cut upload for a whole one would let a client that
// drops the close_notify pass its tests.
TEST_P(TlsServerUploadEnding, OnlyAnUploadEndedByCloseNotifyIsComplete) {
  const TEndingCase& c = GetParam();
  TTlsServer server(c.Server, TKind::Good);
  TTempDir local;
  TChildProcess python("/usr/bin/python3",
                       {"-c", kPythonUpload, std::to_string(server.Port()), server.UserName(),
                        server.Password(), TTestCertificates::Shared().CaCert(), "day.dat",
                        c.Clean ? "clean" : "cut", local.File("reply.txt")});
  ASSERT_EQ(python.WaitFor(kClientBound), 0);
  const std::string reply = local.Read("reply.txt");
  EXPECT_EQ(reply.substr(0, 3), c.Reply) << reply;
}

INSTANTIATE_TEST_SUITE_P(Servers, TlsServerUploadEnding,
                         ::testing::Values(TEndingCase{TServer::Vsftpd, true, "226"},
                                           TEndingCase{TServer::Vsftpd, false, "426"},
                                           TEndingCase{TServer::Pyftpdlib, true, "226"},
                                           TEndingCase{TServer::Pyftpdlib, false, "426"}));

struct TBadCertCase {
  TKind Cert;
  const char* Reason;  // what OpenSSL's check says, as curl passes it on
};
void PrintTo(const TBadCertCase& c, std::ostream* os) { *os << TTestCertificates::Name(c.Cert); }

class TlsBadCertificate : public ::testing::TestWithParam<TBadCertCase> {};

// Bad in the way named and in no other: the check fails for that reason, and
// the same server takes the file from a client that does not check.
TEST_P(TlsBadCertificate, FailsTheCheckForItsReasonAlone) {
  const TBadCertCase& c = GetParam();
  TTlsServer server(TServer::Vsftpd, c.Cert);
  TTempDir local;
  local.Write("day.dat", "checked");

  const TRun checked = Curl(local, {"--ssl-reqd", "--cacert", TTestCertificates::Shared().CaCert(),
                                    "-T", local.File("day.dat"), server.Url("checked.dat")});
  EXPECT_EQ(checked.Status, 60) << checked.Output;  // CURLE_PEER_FAILED_VERIFICATION
  EXPECT_NE(checked.Output.find(c.Reason), std::string::npos) << checked.Output;
  EXPECT_FALSE(std::filesystem::exists(server.Root() + "checked.dat"));

  const TRun unchecked = Curl(local, {"--ssl-reqd", "--insecure", "-T", local.File("day.dat"),
                                      server.Url("unchecked.dat")});
  EXPECT_EQ(unchecked.Status, 0) << unchecked.Output;
  EXPECT_EQ(ReadWholeFile(server.Root() + "unchecked.dat").value_or("<missing>"), "checked");
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, TlsBadCertificate,
    ::testing::Values(
        TBadCertCase{TKind::Expired, "certificate has expired"},
        TBadCertCase{
            TKind::WrongHost,
            "no alternative certificate subject name matches target host name '127.0.0.1'"},
        TBadCertCase{TKind::OtherIssuer, "unable to get local issuer certificate"}));

// A client that pins a certificate compares against Fingerprint(): it must be
// that of the certificate the server sends, and tell the four apart.
TEST(TlsCertificates, FingerprintIsThatOfTheCertificateTheServerSends) {
  const auto& certs = TTestCertificates::Shared();
  TTlsServer server(TServer::Vsftpd, TKind::Good);
  TTempDir local;
  const std::string pipeline =
      "openssl s_client -connect 127.0.0.1:" + std::to_string(server.Port()) +
      " -starttls ftp </dev/null 2>/dev/null | openssl x509 -noout -fingerprint -sha256 > " +
      local.File("served.txt");
  TChildProcess shell("/bin/sh", {"-c", pipeline});
  ASSERT_EQ(shell.WaitFor(kClientBound), 0);
  const std::string served = local.Read("served.txt");
  EXPECT_EQ(served.substr(served.find('=') + 1), certs.Fingerprint(TKind::Good) + "\n");

  std::set<std::string> distinct;
  for (const TKind kind : {TKind::Good, TKind::Expired, TKind::WrongHost, TKind::OtherIssuer}) {
    EXPECT_TRUE(
        std::regex_match(certs.Fingerprint(kind), std::regex("[0-9A-F]{2}(:[0-9A-F]{2}){31}")))
        << certs.Fingerprint(kind);
    distinct.insert(certs.Fingerprint(kind));
  }
  EXPECT_EQ(distinct.size(), 4u);
}

}  // namespace
