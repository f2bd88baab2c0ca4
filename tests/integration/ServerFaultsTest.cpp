// A data server that dies between two requests or answers too late: the
// failure raises out of BuildDataFile with its text, nothing half-written is
// staged, what was staged before stays, and the next request after the server
// is back works. In the timer cycle the failure reaches the operator.
#include <signal.h>

#include "integration/StationFixture.h"

namespace {

using namespace std::chrono_literals;

class ServerFaults : public TStationFixture {
 protected:
  // Receiver 1 a text file, receiver 2 an СДКУ file with its map.
  void Start(std::vector<std::string> simFlags = {}, const TIniKeys& common = {}) {
    StartBus(true, std::move(simFlags));
    TIniKeys text{{"FileName", "day.txt"},
                  {"DataType", "1;3"},
                  {"DataRazdel", "4"},
                  {"DataPage", "-1"},
                  {"DataParam", "-1"}};
    TIniKeys sdku{{"FileName", "sdku.dat"}, {"DataType", "2"},   {"DataRazdel", "3"},
                  {"DataPage", "-1"},       {"DataParam", "-1"}, {"DataFileType", "1"},
                  {"ParamType", "3"}};
    text.insert(text.end(), common.begin(), common.end());
    sdku.insert(sdku.end(), common.begin(), common.end());
    WriteSettings({text, sdku});
    Form.AutoVak1().SetServerProgram("");  // only the bus may start a server
    Form.FormCreate();
    ASSERT_TRUE(Form.ServerConnected());
  }

  void KillServer() {
    const pid_t server = ServerPid();
    ASSERT_GT(server, 0);
    ASSERT_EQ(::kill(server, SIGKILL), 0);
    ASSERT_TRUE(Bus->WaitForOwner(Vak::BusName, false));
  }

  // BuildDataFile(n) must raise a data server failure whose text begins so.
  void ExpectFailure(int n, const std::string& textStart) {
    try {
      Form.BuildDataFile(n);
      ADD_FAILURE() << "receiver " << n << " was built without its server";
    } catch (const EAutoVakError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(textStart)) << error.what();
    }
  }
};

TEST_F(ServerFaults, ServerKilledBetweenTwoRequestsKeepsThePreviousFilesAndARestartServesAgain) {
  Start();
  for (int n = 1; n <= 2; ++n) Form.BuildDataFile(n);
  const std::string text = Staged(1, "day.txt");
  const std::string sdku = Staged(2, "sdku.dat");
  const std::string map = Staged(2, "sdku.res");
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(sdku[1], 0);

  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    const std::vector<std::string> names = StagedNames(n);
    const pid_t first = ServerPid();
    KillServer();
    ExpectFailure(n, "The data server has stopped: ");
    EXPECT_EQ(StagedNames(n), names) << "no temporary file is left behind";
    EXPECT_TRUE(Form.ServerConnected()) << "a lost server shows only as failing requests";

    // The next request reaches a server the bus starts anew and stages the
    // data file again.
    std::filesystem::remove(Dir.File("Send/" + std::to_string(n) + "/" + names[0]));
    Form.BuildDataFile(n);
    EXPECT_NE(ServerPid(), first);
    EXPECT_EQ(StagedNames(n), names);
  }
  EXPECT_EQ(Staged(1, "day.txt"), text);
  // The failed call ended before the file was begun: the sequence moved once.
  std::string next = sdku;
  next[1] = 1;
  EXPECT_EQ(Staged(2, "sdku.dat"), next);
  EXPECT_EQ(Staged(2, "sdku.res"), map);
}

TEST_F(ServerFaults, ServerKilledBeforeTheFirstBuildLeavesTheStagingFolderEmpty) {
  Start();
  KillServer();
  ExpectFailure(2, "The data server has stopped: ");
  EXPECT_TRUE(StagedNames(2).empty());
  Form.BuildDataFile(2);
  EXPECT_EQ(StagedNames(2), (std::vector<std::string>{"sdku.dat", "sdku.res"}));
  EXPECT_EQ(Staged(2, "sdku.dat")[1], 0);
}

TEST_F(ServerFaults, SlowServerIsCutOffAtTheCallTimeOutWithoutAStagedFile) {
  Start({"--delay-ms", "600"});
  Form.AutoVak1().SetCallTimeout(100ms);
  for (int n = 1; n <= 2; ++n) {
    ExpectFailure(n, "The data server did not answer within 100 ms");
    EXPECT_TRUE(StagedNames(n).empty());
  }
  EXPECT_TRUE(Form.AutoVak1().Connected()) << "a slow server is still the same server";

  Form.AutoVak1().SetCallTimeout(TAutoVak::DefaultCallTimeout);
  for (int n = 1; n <= 2; ++n) Form.BuildDataFile(n);
  EXPECT_EQ(StagedNames(1), std::vector<std::string>{"day.txt"});
  EXPECT_EQ(StagedNames(2), (std::vector<std::string>{"sdku.dat", "sdku.res"}));
  EXPECT_EQ(Staged(2, "sdku.dat")[1], 0) << "the cut-off attempt began no file";
}

TEST_F(ServerFaults, FailureDuringATickIsShownToTheOperatorAndTheNextTickBuildsAgain) {
  std::filesystem::create_directories(Dir.File("dest"));
  Start({}, {{"Send", "1"}, {"Interval", "0:00:01"}, {"PathName", Dir.File("dest/")}});
  KillServer();

  Form.Transfer().TimerTimer();
  ASSERT_EQ(Messages.Errors.size(), 1u);
  EXPECT_TRUE(Messages.Errors[0].starts_with("The data server has stopped: "))
      << Messages.Errors[0];

  // The program goes on: the next tick reaches the restarted server and
  // stages both receivers (the second was due but not reached before).
  Form.Transfer().TimerTimer();
  EXPECT_EQ(Messages.Errors.size(), 1u);
  EXPECT_EQ(StagedNames(1), std::vector<std::string>{"day.txt"});
  EXPECT_EQ(StagedNames(2), (std::vector<std::string>{"sdku.dat", "sdku.res"}));
  Form.FormClose();
}

}  // namespace
