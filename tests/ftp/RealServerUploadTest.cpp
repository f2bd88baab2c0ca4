// Uploads to a real FTP server on 127.0.0.1, checking what the server stored.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "net/ftp/FTPClient.h"
#include "platform/Cp1251.h"
#include "support/FtpServerProcess.h"
#include "support/TempDir.h"

namespace {

// Seeds the generator with the size, so each size always yields the same pseudo-random bytes,
// including zero and 0xff; each char takes the low byte of one generator output, and a size of 0
// gives an empty string.
std::string Bytes(std::size_t size) {
  std::string content(size, '\0');
  std::mt19937 random(static_cast<unsigned>(size));
  for (auto& c : content) c = static_cast<char>(random());
  return content;
}

// One server process and its home directory serve the whole suite; the server is deleted before
// its home directory, so it never runs over a removed folder.
class RealServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FHome = new TTempDir;
    // The second account, with Cyrillic credentials, is only for the cp1251 test below.
    FServer = new TFtpServerProcess(FHome->Path(), {"zelvar:secret", "оператор:пароль"});
  }
  static void TearDownTestSuite() {
    delete FServer;
    delete FHome;
  }

  // Each test gets a fresh client, and its Host carries the port, so the Port property plays no
  // part unless a test sets Host again.
  void SetUp() override {
    FClient.Host = "127.0.0.1:" + std::to_string(FServer->Port());
    FClient.UserID = "zelvar";
    FClient.Password = "secret";
    FClient.TimeOut = 20000;
  }

  std::string Stored(const std::string& name) { return FHome->Read(name); }

  static TTempDir* FHome;
  static TFtpServerProcess* FServer;
  TTempDir FLocal;
  TFTPClient FClient;
};

TTempDir* RealServerTest::FHome = nullptr;
TFtpServerProcess* RealServerTest::FServer = nullptr;

struct TUploadCase {
  std::size_t Size;
  bool Passive;
};
void PrintTo(const TUploadCase& c, std::ostream* os) {
  *os << c.Size << " bytes " << (c.Passive ? "passive" : "active");
}

class RealServerUploadTest : public RealServerTest,
                             public ::testing::WithParamInterface<TUploadCase> {};

TEST_P(RealServerUploadTest, StoresTheFileByteForByte) {
  const auto [size, passive] = GetParam();
  const std::string content = Bytes(size);
  FLocal.Write("FTP.dat", content);
  // Size and mode go into the remote name so the eight cases never overwrite each other in the
  // shared home, e.g. 65536 bytes passive gives "stored-65536-p.dat".
  const std::string remote = "stored-" + std::to_string(size) + (passive ? "-p" : "-a") + ".dat";
  FClient.Passive = passive;

  FClient.Connect();
  ASSERT_TRUE(FClient.Connected());
  FClient.Upload(FLocal.File("FTP.dat"), remote);
  FClient.Disconnect();

  EXPECT_FALSE(FClient.Connected());
  EXPECT_EQ(FClient.BytesTotal(), size);
  const std::string stored = Stored(remote);
  ASSERT_EQ(stored.size(), size);
  // Comparing with == keeps a failure from printing both contents, which can be 50 MiB each.
  EXPECT_TRUE(stored == content);
}

// 50u << 20 is 52428800 bytes; the sizes cover an empty file, one byte, 64 KiB and 50 MiB in each
// mode.
INSTANTIATE_TEST_SUITE_P(Sizes, RealServerUploadTest,
                         ::testing::Values(TUploadCase{0, false}, TUploadCase{0, true},
                                           TUploadCase{1, false}, TUploadCase{1, true},
                                           TUploadCase{65536, false}, TUploadCase{65536, true},
                                           TUploadCase{50u << 20, false},
                                           TUploadCase{50u << 20, true}));

TEST_F(RealServerTest, CyrillicUserAndFileNameGoOutAsCp1251) {
  // The server reads commands as cp1251 and stores names in the file system's
  // UTF-8: a name that arrives intact shows that the client sent cp1251 bytes.
  FClient.UserID = "оператор";
  FClient.Password = "пароль";
  for (const bool passive : {false, true}) {
    // Different names per mode let the second pass show its own file rather than the first one's.
    const std::string remote = std::string("Отчёт №1 ") + (passive ? "п" : "а") + ".dat";
    FLocal.Write("FTP.dat", "данные");
    FClient.Passive = passive;
    FClient.Connect();
    FClient.Upload(FLocal.File("FTP.dat"), remote);
    FClient.Disconnect();
    EXPECT_TRUE(std::filesystem::exists(FHome->File(remote))) << remote;
    EXPECT_EQ(Stored(remote), "данные");
  }
}

TEST_F(RealServerTest, HostNamesItsPortOrThePortPropertyDoes) {
  const std::string port = std::to_string(FServer->Port());
  struct TCase {
    std::string Host;
    int Port;
  };
  // The middle case gives Port 1, so its success shows a port named in Host wins over the Port
  // property; the last case names none, so the property supplies it.
  for (const auto& [host, portProperty] :
       {TCase{"127.0.0.1:" + port, 21}, TCase{"localhost:" + port, 1},
        TCase{"localhost", FServer->Port()}}) {
    FClient.Host = host;
    FClient.Port = portProperty;
    FLocal.Write("FTP.dat", host);
    FClient.Connect();
    // An empty remote name stores under the local file's name, FTP.dat, overwritten in each pass
    // with that pass's host.
    FClient.Upload(FLocal.File("FTP.dat"), "");
    FClient.Disconnect();
    EXPECT_EQ(Stored("FTP.dat"), host);
  }
}

TEST_F(RealServerTest, WrongPasswordFailsTheLogInAndLeavesNoConnection) {
  int failed = 0;
  FClient.Password = "wrong";
  // The handler must fire exactly once for the refused log-in.
  FClient.OnConnectionFailed = [&failed](TSockSession*) { ++failed; };
  try {
    FClient.Connect();
    FAIL() << "the log-in passed";
  } catch (const FTPException& error) {
    EXPECT_EQ(std::string(error.what()).substr(0, 4), "530 ");
  }
  EXPECT_EQ(failed, 1);
  EXPECT_FALSE(FClient.Connected());
}

TEST_F(RealServerTest, FailedUploadLeavesTheLogInForTheNextOne) {
  FClient.Connect();
  // A missing local file and a remote name with CR LF each fail before any STOR, and neither may
  // cost the log-in.
  EXPECT_THROW(FClient.Upload(FLocal.File("missing.dat"), "missing.dat"), std::runtime_error);
  EXPECT_THROW(FClient.Upload(FLocal.File("x.dat"), "bad\r\nDELE x.dat"), FTPException);
  ASSERT_TRUE(FClient.Connected());
  FLocal.Write("next.dat", "next");
  FClient.Upload(FLocal.File("next.dat"), "");
  FClient.Disconnect();
  EXPECT_EQ(Stored("next.dat"), "next");
  EXPECT_FALSE(std::filesystem::exists(FHome->File("missing.dat")));
}

// A server that stores over no existing file, and an attempt whose rename is
// refused (a folder stands where the file goes): its temporary file must not
// fail the attempts after it, once the rename can be made.
TEST(KeepFilesServer, TheTemporaryFileOfARefusedRenameDoesNotStopTheNextAttempt) {
  TTempDir home;
  TTempDir local;
  // The final true gives the server that will not store over an existing file, per the comment
  // above this test.
  const TFtpServerProcess server(home.Path(), {"zelvar:secret"}, 0, {}, "127.0.0.1", {}, true);
  TFTPClient client;
  client.Host = "127.0.0.1:" + std::to_string(server.Port());
  client.UserID = "zelvar";
  client.Password = "secret";
  client.TimeOut = 20000;
  client.TempName = true;
  // A non-empty folder named day.dat makes the rename onto day.dat fail.
  std::filesystem::create_directories(home.File("day.dat/inside"));
  local.Write("FTP.dat", "first attempt");
  client.Connect();
  EXPECT_THROW(client.Upload(local.File("FTP.dat"), "day.dat"), FTPRenameError);
  // The temporary file is the remote name plus ".part", and it stays after the refused rename.
  ASSERT_EQ(home.Read("day.dat.part"), "first attempt");

  std::filesystem::remove_all(home.File("day.dat"));
  local.Write("FTP.dat", "second attempt");
  // This attempt must get past the leftover day.dat.part and then rename it away.
  client.Upload(local.File("FTP.dat"), "day.dat");
  client.Disconnect();
  EXPECT_EQ(home.Read("day.dat"), "second attempt");
  EXPECT_FALSE(std::filesystem::exists(home.File("day.dat.part")));
}

}  // namespace
