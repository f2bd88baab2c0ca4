// Uploads to the real vsftpd on 127.0.0.1: both data connection modes, with and
// without the temporary name, a server with active mode off, a server that
// hangs in the middle of a file, and one that refuses to run.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

#include "net/ftp/FTPClient.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"
#include "support/VsftpdProcess.h"
#include "support/WaitUntil.h"

namespace {

using TKind = TTestCertificates::TKind;

std::string Bytes(std::size_t size, unsigned seed) {
  std::string content(size, '\0');
  std::mt19937 random(seed);
  for (auto& c : content) c = static_cast<char>(random());
  return content;
}

void LogIn(TFTPClient& client, const TVsftpdProcess& server) {
  client.Host = server.Host();
  client.UserID = "anonymous";
  client.Password = "station@";
  client.TimeOut = 10000;
  client.Connect();
}

struct TModeCase {
  bool Passive;
  bool TempName;
};
void PrintTo(const TModeCase& c, std::ostream* os) {
  *os << (c.Passive ? "passive" : "active") << (c.TempName ? " via temporary name" : "");
}

class VsftpdModes : public ::testing::TestWithParam<TModeCase> {};

TEST_P(VsftpdModes, StoreTheFileWholeUnderItsNameAndNothingElse) {
  const TModeCase& c = GetParam();
  TVsftpdProcess server;
  TTempDir local;
  const std::string content = Bytes(3u << 20, 7);
  local.Write("FTP.dat", content);
  TFTPClient client;
  client.Passive = c.Passive;
  client.TempName = c.TempName;
  LogIn(client, server);
  client.Upload(local.File("FTP.dat"), "day.dat");
  // A second upload replaces the first one.
  local.Write("FTP.dat", "second");
  client.Upload(local.File("FTP.dat"), "day.dat");
  client.Disconnect();

  EXPECT_EQ(ReadWholeFile(server.Root() + "day.dat").value_or("<missing>"), "second");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(server.Root())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"day.dat"});
  const std::string log = server.Log();
  const std::string stored =
      c.TempName ? "day.dat.part\", 3145728 bytes" : "day.dat\", 3145728 bytes";
  EXPECT_NE(log.find("OK UPLOAD"), std::string::npos) << log;
  EXPECT_NE(log.find(stored), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Modes, VsftpdModes,
                         ::testing::Values(TModeCase{false, false}, TModeCase{false, true},
                                           TModeCase{true, false}, TModeCase{true, true}));

// Most servers today take only passive data connections.
TEST(Vsftpd, WithActiveModeOffOnlyPassiveGetsThrough) {
  TVsftpdProcess server({.ActiveMode = false});
  TTempDir local;
  local.Write("FTP.dat", "report");
  TFTPClient client;
  LogIn(client, server);
  EXPECT_THROW(client.Upload(local.File("FTP.dat"), "active.dat"), FTPException);
  client.Passive = true;
  client.Upload(local.File("FTP.dat"), "passive.dat");
  client.Disconnect();
  EXPECT_FALSE(std::filesystem::exists(server.Root() + "active.dat"));
  EXPECT_EQ(ReadWholeFile(server.Root() + "passive.dat").value_or("<missing>"), "report");
}

// The server stops (as a hung host) in the middle of a file: the client gives
// up, resets the data connection and must leave the good file of the last
// interval in place; once the server goes on, it records the upload as failed.
// Over TLS too, where only a close_notify would have told the server that the
// file was complete.
TEST(Vsftpd, AServerThatHangsMidFileKeepsTheLastGoodFile) {
  const TTestCertificates& certificates = TTestCertificates::Shared();
  struct TMode {
    bool Passive;
    bool Tls;
  };
  for (const TMode mode : {TMode{false, false}, TMode{true, false}, TMode{true, true}}) {
    SCOPED_TRACE(std::string(mode.Passive ? "passive" : "active") + (mode.Tls ? " TLS" : ""));
    TVsftpdProcess::TSettings settings{.MaxRate = 2 << 20};
    if (mode.Tls) {
      settings.TlsCert = certificates.Cert(TTestCertificates::TKind::Good);
      settings.TlsKey = certificates.Key(TTestCertificates::TKind::Good);
    }
    TVsftpdProcess server(settings);
    TTempDir local;
    local.Write("good.dat", "the good file of the last interval");
    local.Write("FTP.dat", Bytes(32u << 20, 3));
    TFTPClient client;
    client.Passive = mode.Passive;
    client.TempName = true;
    client.Tls = mode.Tls;
    client.TlsCAFile = certificates.CaCert();
    LogIn(client, server);
    client.Upload(local.File("good.dat"), "day.dat");
    client.TimeOut = 1000;

    std::thread upload([&] {
      EXPECT_ANY_THROW(client.Upload(local.File("FTP.dat"), "day.dat"));
      try {
        client.Disconnect();
      } catch (const std::exception&) {
        // The server is still stopped: no answer to QUIT is expected.
      }
    });
    const std::string part = server.Root() + "day.dat.part";
    ASSERT_TRUE(WaitUntil([&] {
      std::error_code error;
      return std::filesystem::file_size(part, error) > (1u << 20) && !error;
    }));
    server.Freeze();
    upload.join();
    server.Thaw();

    ASSERT_TRUE(WaitUntil([&] { return server.Log().find("FAIL UPLOAD") != std::string::npos; }))
        << server.Log();
    // Only the good file of the last interval was stored whole.
    const std::string log = server.Log();
    EXPECT_EQ(log.find("OK UPLOAD", log.find("OK UPLOAD") + 1), std::string::npos) << log;
    EXPECT_EQ(ReadWholeFile(server.Root() + "day.dat").value_or("<missing>"),
              "the good file of the last interval");
  }
}

// vsftpd that will not run with a writable root inside its chroot answers USER
// with its reason and closes; over TLS it does so in plain text, after the
// handshake. Either way the log-in is refused, with the server's words as the
// failure's reason when the event fires, and no TLS failure is told.
TEST(Vsftpd, ARefusalToRunIsARefusedLogInInTheServersWords) {
  if (!TVsftpdProcess::CanChroot()) {
    GTEST_SKIP() << "vsftpd refuses a writable root only inside a chroot of its own, which only "
                    "root may start: run the tests as root";
  }
  const TTestCertificates& certificates = TTestCertificates::Shared();
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    TVsftpdProcess::TSettings settings{.WritableChrootRoot = true};
    if (tls) {
      settings.TlsCert = certificates.Cert(TKind::Good);
      settings.TlsKey = certificates.Key(TKind::Good);
    }
    TVsftpdProcess server(settings);
    TFTPClient client;
    client.Tls = tls;
    client.TlsCAFile = certificates.CaCert();
    std::vector<std::string> refusals;
    client.OnConnectionFailed = [&](TSockSession*) { refusals.push_back(client.FailureReason()); };
    int tlsFailures = 0;
    client.OnTlsFailure = [&](TTlsFailure, const std::string&) { ++tlsFailures; };

    const std::string oops =
        "500 OOPS: vsftpd: refusing to run with writable root inside chroot()\r\n";
    try {
      LogIn(client, server);
      ADD_FAILURE() << "logged in";
    } catch (const FTPException& error) {
      EXPECT_EQ(error.what(), oops);
    }
    EXPECT_EQ(refusals, std::vector<std::string>{oops});
    EXPECT_EQ(client.FailureReason(), oops);
    EXPECT_EQ(tlsFailures, 0);
    EXPECT_FALSE(client.Connected());
  }
}

}  // namespace
