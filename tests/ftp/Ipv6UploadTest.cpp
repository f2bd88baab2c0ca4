// Uploads over IPv6 to a real FTP server on ::1: every way of writing the host,
// a name that has only an IPv6 address, the data connection commands of both
// modes, and whom an active-mode listener takes a connection from.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "net/ftp/FTPClient.h"
#include "support/FtpServerProcess.h"
#include "support/Ipv6Loopback.h"
#include "support/ScriptedFtpServer.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

namespace {

// The client with the commands it sends, in order.
class TRecordingClient : public TFTPClient {
 public:
  std::string Transaction(const std::string& command) override {
    Commands.push_back(command);
    return TFTPClient::Transaction(command);
  }
  std::vector<std::string> Commands;
};

class Ipv6UploadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Ipv6LoopbackProblem().empty()) return;
    FHome = new TTempDir;
    FServer = new TFtpServerProcess(FHome->Path(), {"zelvar:secret"}, 0, {}, "::1");
  }
  static void TearDownTestSuite() {
    delete FServer;
    delete FHome;
  }
  void SetUp() override {
    const std::string problem = Ipv6LoopbackProblem();
    if (!problem.empty()) GTEST_SKIP() << "IPv6 loopback not usable here: " << problem;
  }

  static TTempDir* FHome;
  static TFtpServerProcess* FServer;
  TTempDir FLocal;
};

TTempDir* Ipv6UploadTest::FHome = nullptr;
TFtpServerProcess* Ipv6UploadTest::FServer = nullptr;

TEST_F(Ipv6UploadTest, EveryHostFormReachesTheServerInBothModes) {
  const std::string port = std::to_string(FServer->Port());
  struct TCase {
    std::string Host;
    int Port;  // the Port property, for a host that names none
  };
  const TCase cases[] = {
      {"[::1]:" + port, 21},          {"::1", FServer->Port()},
      {"[::1]", FServer->Port()},     {"[0:0:0:0:0:0:0:1]:" + port, 21},
      {"v6only.station:" + port, 21},
  };
  for (const auto& [host, portProperty] : cases) {
    for (const bool passive : {false, true}) {
      SCOPED_TRACE(host + (passive ? " passive" : " active"));
      TRecordingClient client;
      std::vector<std::string> lookups;
      client.Resolver = [&lookups](const std::string& name) -> std::optional<TSocketAddress> {
        lookups.push_back(name);
        return name == "v6only.station" ? TSocketAddress::Parse("::1") : std::nullopt;
      };
      client.Host = host;
      client.Port = portProperty;
      client.UserID = "zelvar";
      client.Password = "secret";
      client.Passive = passive;
      client.TimeOut = 20000;
      const std::string content = "over IPv6 to " + host + (passive ? " passive" : " active");
      FLocal.Write("FTP.dat", content);

      client.Connect();
      client.Upload(FLocal.File("FTP.dat"), "v6.dat");
      client.Disconnect();

      EXPECT_EQ(FHome->Read("v6.dat"), content);
      // Only a name is looked up, and only once: the data connection goes to
      // the control connection's peer by its address.
      const bool named = host.starts_with("v6only");
      EXPECT_EQ(lookups,
                named ? std::vector<std::string>{"v6only.station"} : std::vector<std::string>{});
      // PORT and PASV cannot name an IPv6 address: EPRT and EPSV do.
      const auto type = std::find(client.Commands.begin(), client.Commands.end(), "TYPE I");
      ASSERT_TRUE(type != client.Commands.end() && type + 1 != client.Commands.end());
      const std::string& dataCommand = *(type + 1);
      if (passive) {
        EXPECT_EQ(dataCommand, "EPSV");
      } else {
        EXPECT_TRUE(dataCommand.starts_with("EPRT |2|::1|")) << dataCommand;
      }
      for (const auto& command : client.Commands) {
        EXPECT_FALSE(command.starts_with("PORT") || command.starts_with("PASV")) << command;
      }
    }
  }
}

// Over TLS the server's certificate must be issued for the IPv6 address the
// host names; the data connections of both modes are TLS over IPv6 too.
TEST_F(Ipv6UploadTest, TlsChecksTheCertificateForTheIpv6Address) {
  using TKind = TTestCertificates::TKind;
  const TTestCertificates& certificates = TTestCertificates::Shared();
  struct TCase {
    TKind Certificate;
    std::optional<TTlsFailure> Failure;
  };
  for (const auto& [certificate, failure] :
       {TCase{TKind::Good, std::nullopt}, TCase{TKind::WrongHost, TTlsFailure::WrongHost}}) {
    SCOPED_TRACE(TTestCertificates::Name(certificate));
    TTempDir home;
    TFtpServerProcess server(
        home.Path(), {"zelvar:secret"}, 0,
        TFtpServerProcess::TTls{certificates.Cert(certificate), certificates.Key(certificate)},
        "::1");
    for (const bool passive : {false, true}) {
      TFTPClient client;
      client.Host = "[::1]:" + std::to_string(server.Port());
      client.UserID = "zelvar";
      client.Password = "secret";
      client.Passive = passive;
      client.TimeOut = 10000;
      client.Tls = true;
      client.TlsCAFile = certificates.CaCert();
      const std::string content = passive ? "passive" : "active";
      const std::string remote = content + ".dat";
      FLocal.Write("FTP.dat", content);
      std::optional<TTlsFailure> got;
      try {
        client.Connect();
        client.Upload(FLocal.File("FTP.dat"), remote);
        client.Disconnect();
      } catch (const ETlsError& error) {
        got = error.Failure();
      }
      EXPECT_EQ(got, failure);
      if (failure) {
        EXPECT_TRUE(std::filesystem::is_empty(home.Path()));
      } else {
        EXPECT_EQ(home.Read(remote), content);
      }
    }
  }
}

// PASV cannot name an IPv6 address: over IPv6 a refused EPSV fails the upload
// with the server's reply, every time, and PASV is never tried.
TEST_F(Ipv6UploadTest, RefusedEpsvFailsWithTheServersReplyAndNoPasv) {
  TScriptedFtpServer server({FtpScript::Reply("EPSV", "500 EPSV not understood")}, AF_INET6);
  TFTPClient client;
  client.Host = "[::1]:" + std::to_string(server.Port());
  client.UserID = "zelvar";
  client.Password = "secret";
  client.Passive = true;
  client.TimeOut = 5000;
  FLocal.Write("FTP.dat", "data");
  client.Connect();
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      client.Upload(FLocal.File("FTP.dat"), "report.dat");
      ADD_FAILURE() << "uploaded";
    } catch (const FTPException& error) {
      EXPECT_STREQ(error.what(), "500 EPSV not understood\r\n");
    }
  }
  client.Disconnect();
  FtpScript::ExpectCommands(server.Commands(), {"USER zelvar", "PASS secret", "TYPE I", "EPSV",
                                                "TYPE I", "EPSV", "QUIT"});
}

// A listener for the server's data connection takes it only from the control
// connection's peer: the same host by its address, of the same family.
TEST_F(Ipv6UploadTest, ActiveListenerTakesOnlyTheNamedHost) {
  struct TCase {
    std::string AcceptFrom;
    bool Taken;
  };
  for (const auto& [acceptFrom, taken] : {TCase{"::1", true}, TCase{"0:0::1", true},
                                          TCase{"::2", false}, TCase{"127.0.0.1", false}}) {
    SCOPED_TRACE(acceptFrom);
    TSockSession listener;
    // Bounds the wait after a connection is turned away; nothing is measured.
    listener.TimeOut = 300;
    listener.AcceptFrom = TSocketAddress::Parse(acceptFrom);
    ASSERT_TRUE(listener.AcceptFrom);
    listener.Listen(*TSocketAddress::Parse("::1"));
    const auto listening = listener.LocalAddress();
    ASSERT_TRUE(listening);
    ASSERT_EQ(listening->Family(), AF_INET6);

    TSockSession peer;
    peer.Host = "[::1]:" + std::to_string(listening->Port());
    peer.Connect();
    if (taken) {
      const int accepted = listener.Accept();
      EXPECT_GE(accepted, 0);
      ::close(accepted);
    } else {
      try {
        ::close(listener.Accept());
        ADD_FAILURE() << "a connection from ::1 was taken";
      } catch (const ESockError& error) {
        EXPECT_STREQ(error.what(), "Accepting Timed Out");
      }
    }
  }
}

}  // namespace
