// The FTP client against a scripted server: each case gives the server's replies and
// faults, the commands the client must send and the outcome.

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "net/ftp/FTPClient.h"
#include "support/ScriptedFtpServer.h"
#include "support/TempDir.h"

namespace {

using namespace FtpScript;

enum class TOutcome { Success, FtpError, RenameError, SockError };

struct TCase {
  std::string Name;
  std::vector<TStep> Steps;
  std::vector<std::string> Commands;  // patterns of the commands, in order
  TOutcome Outcome;
  std::string Message;  // start of the exception's text
  std::string Events;   // events fired, in order
  std::string Stored;   // what the data connection must have carried
  std::function<void(TFTPClient&)> Setup = nullptr;
  std::string RemoteFile = "report.dat";
  std::size_t PayloadSize = 0;  // 0: the short payload below
};

const std::string kPayload = "line 1\r\nline 2\n\x00\xff end";

const std::vector<std::string> kLogIn = {"USER zelvar", "PASS secret"};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void UsePassive(TFTPClient& client) { client.Passive = true; }
void UseTempName(TFTPClient& client) { client.TempName = true; }

// The server answers EPSV with this; the client then asks with PASV.
const TStep kNoEpsv = Cmd("500 EPSV not understood\r\n");
const std::vector<std::string> kStoreTemp = {"STOR report.dat.part", "RNFR report.dat.part",
                                             "RNTO report.dat", "QUIT"};

const std::vector<TCase> kCases = {
    {"MultiLineGreetingThen230ToUserSkipsPass",
     {Say("220-Welcome|\r\n  to the\r\nstation server\r\n220 Ready\r\n"),
      Cmd("230 No password needed\r\n"), kType, kPort, kStor, kDone},
     {"USER zelvar", "TYPE I", kPortPattern, "STOR report.dat", "QUIT"},
     TOutcome::Success,
     "",
     "Connect Success ",
     kPayload},
    // Only the code alone or with a blank closes the reply, whatever the line ends with.
    {"MultiLineRepliesClosedByTheBareCodeAndABareLineFeed",
     {Say("220-first\r\n2201 not the end\r\n220-nor this\n220\n"),
      Cmd("331-Password\n331 required\n"), kPass},
     {"USER zelvar", "PASS secret", "QUIT"},
     TOutcome::Success,
     "",
     "Connect ",
     "",
     nullptr,
     ""},
    {"PassiveUploadConnectsToThePeerNotToTheReplysAddress",
     {kGreeting, kUser, kPass, kType, kNoEpsv, Cmd("227 Entering Passive Mode (%PASV%).\r\n"),
      kStor, Say("226-Transfer complete\r\n226 Bye\r\n")},
     Join(kLogIn, {"TYPE I", "EPSV", "PASV", "STOR report.dat", "QUIT"}),
     TOutcome::Success,
     "",
     "Connect Success ",
     kPayload,
     UsePassive},
    {"ReplySplitAcrossPackets",
     {Say("2|20 Rea|dy\r|\n"), Cmd("33|1 Pass|word\r\n"), Cmd("2|30 In\r\n"), kType, kPort,
      Cmd("1|50 Go\r\n", TAction::ReceiveData), Say("22|6 Done\r\n")},
     Join(kLogIn, {"TYPE I", kPortPattern, "STOR report.dat", "QUIT"}),
     TOutcome::Success,
     "",
     "Connect Success ",
     kPayload},
    {"RefusedPasswordFailsTheLogIn",
     {kGreeting, kUser, Cmd("530 Login incorrect\r\n")},
     Join(kLogIn, {"QUIT"}),
     TOutcome::FtpError,
     "530 Login incorrect\r\n",
     "ConnectionFailed ",
     ""},
    {"GreetingRefusedAndClosed",
     {Say("421 Too many users\r\n", TAction::ReplyAndClose)},
     {},
     TOutcome::FtpError,
     "421 Too many users",
     "ConnectionFailed ",
     ""},
    {"ServerClosesInsteadOfAnsweringUser",
     {kGreeting, Cmd("", TAction::ReplyAndClose)},
     {"USER zelvar"},
     TOutcome::SockError,
     "Connection closed by server",
     "",
     ""},
    {"GarbageReplyIsNoReply",
     {kGreeting, Cmd("hello there\r\n")},
     {"USER zelvar", "QUIT"},
     TOutcome::FtpError,
     "hello there",
     "",
     ""},
    {"GreetingThatNeverEndsTimesOut",
     {Say("220-Welcome\r\n", TAction::ReplyAndHang)},
     {"QUIT"},
     TOutcome::SockError,
     "Socket readln timed out",
     "",
     ""},
    {"StorReplyLateBeyondTimeOutFailsTheUpload",
     {kGreeting, kUser, kPass, kType, kPort, Cmd("150 Go\r\n", TAction::Reply, 3000)},
     // The server is still pausing when the test ends, so it never reads the QUIT.
     Join(kLogIn, {"TYPE I", kPortPattern, "STOR report.dat"}),
     TOutcome::SockError,
     "Socket readln timed out",
     "Connect ",
     ""},
    {"Stor550IsRefusedWithoutUnsupportedEvent",
     {kGreeting, kUser, kPass, kType, kPort, Cmd("550 Permission denied\r\n")},
     Join(kLogIn, {"TYPE I", kPortPattern, "STOR report.dat", "QUIT"}),
     TOutcome::FtpError,
     "550 Permission denied\r\n",
     "Connect ",
     ""},
    {"PassiveUploadWithExtendedPassiveMode",
     {kGreeting, kUser, kPass, kType, Cmd("229 Entering Extended Passive Mode (%EPSV%)\r\n"), kStor,
      kDone},
     Join(kLogIn, {"TYPE I", "EPSV", "STOR report.dat", "QUIT"}),
     TOutcome::Success,
     "",
     "Connect Success ",
     kPayload,
     UsePassive},
    {"Stor502FiresUnsupportedFirst",
     {kGreeting, kUser, kPass, kType, Cmd("229 Entering Extended Passive Mode (%EPSV%)\r\n"),
      Cmd("502 Command not implemented\r\n")},
     Join(kLogIn, {"TYPE I", "EPSV", "STOR report.dat", "QUIT"}),
     TOutcome::FtpError,
     "502 Command not implemented",
     "Connect Unsupported ",
     "",
     UsePassive},
    {"Completion451AfterTheDataIsAFailure",
     {kGreeting, kUser, kPass, kType, kPort, kStor, Say("451 Local error\r\n")},
     Join(kLogIn, {"TYPE I", kPortPattern, "STOR report.dat", "QUIT"}),
     TOutcome::FtpError,
     "451 Local error",
     "Connect ",
     kPayload},
    // Only a 2xx after the data confirms the file: preliminary replies are passed over.
    {"PreliminaryRepliesAfterTheDataArePassedOver",
     {kGreeting, kUser, kPass, kType, kPort, kStor,
      Say("150 Still storing\r\n110 MARK 100 = 100\r\n226 Transfer complete\r\n")},
     Join(kLogIn, {"TYPE I", kPortPattern, "STOR report.dat", "QUIT"}),
     TOutcome::Success,
     "",
     "Connect Success ",
     kPayload},
    {"FailureAfterAPreliminaryReplyIsAFailure",
     {kGreeting, kUser, kPass, kType, kPort, kStor,
      Say("110 MARK 100 = 100\r\n552 Exceeded storage allocation\r\n")},
     Join(kLogIn, {"TYPE I", kPortPattern, "STOR report.dat", "QUIT"}),
     TOutcome::FtpError,
     "552 Exceeded",
     "Connect ",
     kPayload},
    // Under a temporary name, a file is renamed once confirmed; a failure deletes it.
    {"TemporaryNameRenamedWhenConfirmed",
     {kGreeting, kUser, kPass, kType, kPort, kStor, kDone, Cmd("350 Ready for RNTO\r\n"),
      Cmd("250 Rename successful\r\n")},
     Join(kLogIn, Join({"TYPE I", kPortPattern}, kStoreTemp)),
     TOutcome::Success,
     "",
     "Connect Success ",
     kPayload,
     UseTempName},
    {"TemporaryNameDeletedWhenTheServerFailsTheFile",
     {kGreeting, kUser, kPass, kType, kPort, kStor, Say("150 Still\r\n451 Disk full\r\n"),
      Cmd("250 Deleted\r\n")},
     Join(kLogIn, {"TYPE I", kPortPattern, "STOR report.dat.part", "DELE report.dat.part", "QUIT"}),
     TOutcome::FtpError,
     "451 Disk full",
     "Connect ",
     kPayload,
     UseTempName},
    {"RenameRefused",
     {kGreeting, kUser, kPass, kType, kPort, kStor, kDone, Cmd("350 Ready for RNTO\r\n"),
      Cmd("553 Rename not allowed\r\n")},
     Join(kLogIn, Join({"TYPE I", kPortPattern}, kStoreTemp)),
     TOutcome::RenameError,
     "553 Rename not allowed",
     "Connect ",
     kPayload,
     UseTempName},
    // Whoever reaches the announced port first does not get the file.
    {"ActiveDataConnectionFromAStrangerIsTurnedAway",
     {kGreeting, kUser, kPass, kType, kPort, Cmd("150 Go\r\n", TAction::StrangerOnly)},
     Join(kLogIn, {"TYPE I", kPortPattern, "STOR report.dat", "QUIT"}),
     TOutcome::SockError,
     "Accepting Timed Out",
     "Connect ",
     ""},
    {"ActiveDataConnectionFromThePeerAfterAStranger",
     {kGreeting, kUser, kPass, kType, kPort, Cmd("150 Go\r\n", TAction::StrangerThenData), kDone},
     Join(kLogIn, {"TYPE I", kPortPattern, "STOR report.dat", "QUIT"}),
     TOutcome::Success,
     "",
     "Connect Success ",
     kPayload},
    // The server gives up on the data connection and says so: no wait for the limit.
    {"ServerRefusesTheDataConnectionWhileTheClientWaits",
     {kGreeting, kUser, kPass, kType, kPort, Cmd("150 Go\r\n"),
      Say("425 Can't open data connection\r\n"), Cmd("250 Deleted\r\n")},
     Join(kLogIn, {"TYPE I", kPortPattern, "STOR report.dat.part", "DELE report.dat.part", "QUIT"}),
     TOutcome::FtpError,
     "425 Can't open",
     "Connect ",
     "",
     [](TFTPClient& c) {
       c.TempName = true;
       c.TimeOut = 0;
     }},
    {"DataConnectionClosedMidTransfer",
     // No 426 follows: when it came would decide which later command it seems to answer.
     {kGreeting, kUser, kPass, kType, kPort, Cmd("150 Go\r\n", TAction::CloseData)},
     Join(kLogIn, {"TYPE I", kPortPattern, "STOR report.dat", "QUIT"}),
     TOutcome::SockError,
     "",
     "Connect ",
     "",
     nullptr,
     "report.dat",
     16u << 20},
    {"ServerThatStopsReadingTheDataTimesOut",
     {kGreeting, kUser, kPass, kType, Cmd("229 Entering Extended Passive Mode (%EPSV%)\r\n"),
      Cmd("150 Go\r\n", TAction::StallData)},
     // The server no longer reads its control connection either, so the QUIT waits.
     Join(kLogIn, {"TYPE I", "EPSV", "STOR report.dat"}),
     TOutcome::SockError,
     "Socket send timed out",
     "Connect ",
     "",
     UsePassive,
     "report.dat",
     16u << 20},
    {"RemoteNameWithCrLfNeverReachesTheServer",
     {kGreeting, kUser, kPass},
     Join(kLogIn, {"QUIT"}),
     TOutcome::FtpError,
     "Control character",
     "Connect ",
     "",
     nullptr,
     "a.dat\r\nDELE b.dat"},
    {"EmptyPasswordAsksForItAndStillSendsPass",
     {kGreeting, kUser, kPass},
     {"USER zelvar", "PASS ", "QUIT"},
     TOutcome::Success,
     "",
     "AuthenticationNeeded Connect ",
     "",
     [](TFTPClient& c) { c.Password.clear(); },
     ""},
    {"FirewallUserAtHost",
     {kGreeting, kUser, kPass},
     {"USER zelvar@ftp.example.ru", "PASS secret", "QUIT"},
     TOutcome::Success,
     "",
     "Connect ",
     "",
     [](TFTPClient& c) {
       c.Proxy = "127.0.0.1";
       c.ProxyPort = c.Port;
       c.Host = "ftp.example.ru";
     },
     ""},
    {"FirewallOpenWithItsOwnLogIn",
     {kGreeting, kUser, kPass, Cmd("200 Connected\r\n"), kUser, kPass},
     {"USER guard", "PASS wall", "OPEN ftp.example.ru", "USER zelvar", "PASS secret", "QUIT"},
     TOutcome::Success,
     "",
     "Connect ",
     "",
     [](TFTPClient& c) {
       c.Proxy = "127.0.0.1";
       c.ProxyPort = c.Port;
       c.Host = "ftp.example.ru";
       c.FirewallType = TFirewallType::FtOpen;
       c.FWAuthenticate = true;
       c.FWUserID = "guard";
       c.FWPassword = "wall";
     },
     ""},
    {"FirewallSite",
     {kGreeting, Cmd("200 OK\r\n"), kUser, kPass},
     {"SITE ftp.example.ru", "USER zelvar", "PASS secret", "QUIT"},
     TOutcome::Success,
     "",
     "Connect ",
     "",
     [](TFTPClient& c) {
       c.Proxy = "127.0.0.1";
       c.ProxyPort = c.Port;
       c.Host = "ftp.example.ru";
       c.FirewallType = TFirewallType::FtSite;
     },
     ""},
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

class ScriptedServerTest : public ::testing::TestWithParam<TCase> {};

TEST_P(ScriptedServerTest, SendsTheExpectedCommandsAndEndsAsExpected) {
  const TCase& c = GetParam();
  TScriptedFtpServer server(c.Steps);
  TTempDir local;
  local.Write("FTP.dat", c.PayloadSize == 0 ? kPayload : std::string(c.PayloadSize, 'x'));
  std::string events;
  TFTPClient client;
  client.Host = "127.0.0.1";
  client.Port = server.Port();
  client.UserID = "zelvar";
  client.Password = "secret";
  client.TimeOut = 500;
  client.OnConnect = [&](TSockSession*) { events += "Connect "; };
  client.OnConnectionFailed = [&](TSockSession*) { events += "ConnectionFailed "; };
  client.OnAuthenticationNeeded = [&](bool&) { events += "AuthenticationNeeded "; };
  client.OnUnSupportedFunction = [&](TCmdType type) {
    EXPECT_EQ(type, kCmdUpload);
    events += "Unsupported ";
  };
  client.OnSuccess = [&](TCmdType) { events += "Success "; };
  if (c.Setup) c.Setup(client);

  TOutcome outcome = TOutcome::Success;
  std::string message;
  try {
    client.Connect();
    if (!c.RemoteFile.empty()) client.Upload(local.File("FTP.dat"), c.RemoteFile);
  } catch (const FTPRenameError& error) {
    outcome = TOutcome::RenameError;
    message = error.what();
  } catch (const FTPException& error) {
    outcome = TOutcome::FtpError;
    message = error.what();
  } catch (const ESockError& error) {
    outcome = TOutcome::SockError;
    message = error.what();
  }
  try {
    client.Disconnect();
  } catch (const std::exception&) {
    // Some scripts leave no good answer to QUIT; the commands show what was sent.
  }

  EXPECT_EQ(outcome, c.Outcome) << message;
  EXPECT_EQ(message.substr(0, c.Message.size()), c.Message);
  EXPECT_EQ(events, c.Events);
  EXPECT_FALSE(client.Connected());
  const auto commands = server.Commands();
  ASSERT_EQ(commands.size(), c.Commands.size()) << ::testing::PrintToString(commands);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    EXPECT_TRUE(std::regex_match(commands[i], std::regex(c.Commands[i])))
        << commands[i] << " does not match " << c.Commands[i];
  }
  if (c.Outcome != TOutcome::SockError || !c.Stored.empty()) {
    EXPECT_EQ(server.Received(), c.Stored);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptedServerTest, ::testing::ValuesIn(kCases),
                         [](const auto& testInfo) { return testInfo.param.Name; });

}  // namespace
