// Deliveries to vsftpd whose file system is full: the server takes part of a
// file, resets the data connection and says why ("451 Failure writing to
// local file."). With no FTP time limit the upload must still end on that,
// with the server's words as the reason, and leave the worker to the copy
// receiver beside it.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <filesystem>

#include "support/FileChecks.h"
#include "support/SmallFileSystem.h"
#include "support/VsftpdProcess.h"
#include "transfer/TransferFixture.h"

using namespace std::chrono_literals;

namespace {

// The server's file system holds about half of the file.
constexpr std::size_t kServerSpace = 1u << 20;
constexpr std::size_t kFileSize = 2u << 20;

class FullServer : public TransferFixture {
 protected:
  void SetUp() override {
    TransferFixture::SetUp();
    FMountProblem = MountSmallTmpfs(Server.Root(), kServerSpace);
  }

  void TearDown() override {
    TransferFixture::TearDown();
    // Lazily, so that a file the server still holds open cannot keep it mounted.
    if (FMountProblem.empty()) ::umount2(Server.Root().c_str(), MNT_DETACH);
  }

  TVsftpdProcess Server;
  std::string FMountProblem;
};

}  // namespace

TEST_F(FullServer, AFailedUploadEndsOnTheServersReplyAndTheCopiesGoOn) {
  if (!FMountProblem.empty()) {
    GTEST_SKIP() << "a full server needs a small tmpfs, and " << FMountProblem
                 << ": run the tests as root";
  }
  TRecieverRec& ftp = AddReciever("day.dat", 1s);
  ftp.FTPEnabled = true;
  ftp.FTP = TFTPSet{.Host = Server.Host(), .User = "anonymous", .Pswd = "station@"};
  AddReciever("copy.txt", 1s);
  std::filesystem::create_directories(Dir.File("out"));
  Options.ChkLogFiles = true;
  Options.ChkLogErrFiles = true;
  Options.ChkFTPTimeOut = true;  // no FTP time limit
  Transfer->BuildDataFile = [this](int n) {
    Built.push_back(n);
    std::lock_guard guard(Transfer->StagingLock());
    if (n == 1) {
      Dir.Write("Send/1/FTP.dat", std::string(kFileSize, 'f'));
    } else {
      Dir.Write("Send/2/copy.txt", "copy #" + std::to_string(Built.size()));
    }
  };

  // Each round queues both receivers; a worker held by the upload would not
  // get through a round.
  constexpr int kRounds = 4;
  Transfer->SButSendClick(true);
  for (int round = 1; round < kRounds; ++round) {
    ASSERT_TRUE(WaitForWorker()) << "round " << round;
    Dispatcher.Advance(1s);
  }
  ASSERT_TRUE(WaitForWorker());

  const auto texts = LogTexts();
  const std::string copied = "  | Передано: " + Dir.File("out/copy.txt");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), copied), kRounds)
      << ::testing::PrintToString(texts);
  // Every upload failed, each with the server's reply as its reason.
  const std::string failed = "! | Ошибка при передаче: day.dat";
  const auto failures = std::count(texts.begin(), texts.end(), failed);
  EXPECT_GE(failures, 1);
  for (auto line = texts.begin(); line != texts.end(); ++line) {
    if (*line != failed) continue;
    ASSERT_NE(line + 1, texts.end());
    EXPECT_TRUE(line[1].starts_with("! |   Причина: ") &&
                line[1].find("451 Failure writing to local file.") != std::string::npos)
        << line[1];
  }
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "  | Передано: day.dat"), 0);
  // Nothing is left on the server.
  EXPECT_EQ(FilesIn(Server.Root()), std::vector<std::string>{});
}
