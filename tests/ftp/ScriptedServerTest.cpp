// The FTP client against a scripted server: each case gives how the server differs
// from an ordinary one, the commands the client must send and the outcome.

#include <gtest/gtest.h>

#include <functional>

#include "net/ftp/FTPClient.h"
#include "support/ScriptedFtpServer.h"
#include "support/TempDir.h"

namespace {

using namespace FtpScript;

enum class TOutcome { Success, FtpError, RenameError, SockError };

struct TCase {
  std::string Name;
  std::vector<TReaction> Server = {};  // how the server differs from an ordinary one
  std::function<void(TFTPClient&)> Setup = nullptr;
  std::string RemoteFile = "report.dat";
  std::size_t PayloadSize = 0;  // 0: the short payload below
  std::vector<TExpected> Commands;
  TOutcome Outcome = TOutcome::Success;
  std::string Message = "";  // start of the exception's text
  std::string Events;        // events fired, in order
  std::string Stored = "";   // what the data connection must have carried
  std::string Reason = "";   // start of FailureReason, when given
};

const std::string kPayload = "line 1\r\nline 2\n\x00\xff end";

// What the client says in the usual runs: a file stored is checked by its size.
const std::vector<TExpected> kActiveUpload = {"USER zelvar", "PASS secret",     "TYPE I",
                                              kAnyPort,      "STOR report.dat", "QUIT"};
const std::vector<TExpected> kActiveStored = {
    "USER zelvar", "PASS secret", "TYPE I", kAnyPort, "STOR report.dat", "SIZE report.dat", "QUIT"};
const std::vector<TExpected> kPassiveUpload = {"USER zelvar", "PASS secret",     "TYPE I",
                                               "EPSV",        "STOR report.dat", "QUIT"};
// Passive mode with a server that knows no EPSV.
const std::vector<TExpected> kPasvStored = {
    "USER zelvar", "PASS secret",     "TYPE I",          "EPSV",
    "PASV",        "STOR report.dat", "SIZE report.dat", "QUIT"};
// Under a temporary name: a stale temporary file is deleted first.
const std::vector<TExpected> kTempStored = {"USER zelvar",
                                            "PASS secret",
                                            "TYPE I",
                                            kAnyPort,
                                            "DELE report.dat.part",
                                            "STOR report.dat.part",
                                            "SIZE report.dat.part",
                                            "RNFR report.dat.part",
                                            "RNTO report.dat",
                                            "QUIT"};
const std::vector<TExpected> kTempDeleted = {
    "USER zelvar",          "PASS secret",          "TYPE I", kAnyPort, "DELE report.dat.part",
    "STOR report.dat.part", "DELE report.dat.part", "QUIT"};
const std::vector<TExpected> kLogInOnly = {"USER zelvar", "PASS secret", "QUIT"};

void UsePassive(TFTPClient& client) { client.Passive = true; }
void UseTempName(TFTPClient& client) { client.TempName = true; }
void UseTempNameWithoutTimeOut(TFTPClient& client) {
  client.TempName = true;
  client.TimeOut = 0;
}
void UseNoPassword(TFTPClient& client) { client.Password.clear(); }

const std::vector<TCase> kCases = {
    {.Name = "MultiLineGreetingThen230ToUserSkipsPass",
     .Server = {Greeting("220-Welcome|\r\n  to the\r\nstation server\r\n220 Ready"),
                Reply("USER", "230 No password needed")},
     .Commands = {"USER zelvar", "TYPE I", kAnyPort, "STOR report.dat", "SIZE report.dat", "QUIT"},
     .Events = "Connect Success ",
     .Stored = kPayload},
    // Only the code alone or with a blank closes the reply, whatever the line ends with.
    {.Name = "MultiLineRepliesClosedByTheBareCodeAndABareLineFeed",
     .Server = {Greeting("220-first\r\n2201 not the end\r\n220-nor this\n220\n"),
                Reply("USER", "331-Password\n331 required\n")},
     .RemoteFile = "",
     .Commands = kLogInOnly,
     .Events = "Connect "},
    {.Name = "PassiveUploadConnectsToThePeerNotToTheReplysAddress",
     .Server = {Reply("EPSV", "500 EPSV not understood"),
                AfterData("226-Transfer complete\r\n226 Bye")},
     .Setup = UsePassive,
     .Commands = kPasvStored,
     .Events = "Connect Success ",
     .Stored = kPayload},
    // The numbers of a passive-mode reply begin at its first digit, with or
    // without parentheses.
    {.Name = "PassiveReplyWithoutParentheses",
     .Server = {Reply("EPSV", "500 EPSV not understood"),
                Reply("PASV", "227 Entering Passive Mode %PASV%")},
     .Setup = UsePassive,
     .Commands = kPasvStored,
     .Events = "Connect Success ",
     .Stored = kPayload},
    {.Name = "PassiveReplyWithAnEqualsSign",
     .Server = {Reply("EPSV", "500 EPSV not understood"), Reply("PASV", "227 =%PASV%")},
     .Setup = UsePassive,
     .Commands = kPasvStored,
     .Events = "Connect Success ",
     .Stored = kPayload},
    {.Name = "ReplySplitAcrossPackets",
     .Server = {Greeting("2|20 Rea|dy\r|\n"),
                Reply("USER", "33|1 Pass|word"),
                Reply("PASS", "2|30 In"),
                {.Command = "STOR", .Reply = "1|50 Go", .Later = "22|6 Done"}},
     .Commands = kActiveStored,
     .Events = "Connect Success ",
     .Stored = kPayload},
    {.Name = "RefusedPasswordFailsTheLogIn",
     .Server = {Reply("PASS", "530 Login incorrect")},
     .Commands = kLogInOnly,
     .Outcome = TOutcome::FtpError,
     .Message = "530 Login incorrect\r\n",
     .Events = "ConnectionFailed "},
    {.Name = "GreetingRefusedAndClosed",
     .Server = {CloseAfter(kConnect, "421 Too many users")},
     .Commands = {},
     .Outcome = TOutcome::FtpError,
     .Message = "421 Too many users",
     .Events = "ConnectionFailed "},
    {.Name = "ServerClosesInsteadOfAnsweringUser",
     .Server = {CloseAfter("USER")},
     .Commands = {"USER zelvar"},
     .Outcome = TOutcome::SockError,
     .Message = "Connection closed by server",
     .Events = "ConnectionFailed "},
    {.Name = "GarbageReplyIsNoReply",
     .Server = {Reply("USER", "hello there")},
     .Commands = {"USER zelvar", "QUIT"},
     .Outcome = TOutcome::FtpError,
     .Message = "hello there",
     .Events = "ConnectionFailed "},
    {.Name = "GreetingThatNeverEndsTimesOut",
     .Server = {SilentAfter(kConnect, "220-Welcome")},
     .Commands = {"QUIT"},
     .Outcome = TOutcome::SockError,
     .Message = "Socket readln timed out",
     .Events = "ConnectionFailed "},
    // The server is still pausing when the test ends, so it never reads the QUIT.
    {.Name = "StorReplyLateBeyondTimeOutFailsTheUpload",
     .Server = {Slow("STOR", 3000)},
     .Commands = {"USER zelvar", "PASS secret", "TYPE I", kAnyPort, "STOR report.dat"},
     .Outcome = TOutcome::SockError,
     .Message = "Socket readln timed out",
     .Events = "Connect "},
    {.Name = "Stor550IsRefusedWithoutUnsupportedEvent",
     .Server = {Reply("STOR", "550 Permission denied")},
     .Commands = kActiveUpload,
     .Outcome = TOutcome::FtpError,
     .Message = "550 Permission denied\r\n",
     .Events = "Connect "},
    {.Name = "PassiveUploadWithExtendedPassiveMode",
     .Setup = UsePassive,
     .Commands = {"USER zelvar", "PASS secret", "TYPE I", "EPSV", "STOR report.dat",
                  "SIZE report.dat", "QUIT"},
     .Events = "Connect Success ",
     .Stored = kPayload},
    {.Name = "Stor502FiresUnsupportedFirst",
     .Server = {Reply("STOR", "502 Command not implemented")},
     .Setup = UsePassive,
     .Commands = kPassiveUpload,
     .Outcome = TOutcome::FtpError,
     .Message = "502 Command not implemented",
     .Events = "Connect Unsupported "},
    {.Name = "Completion451AfterTheDataIsAFailure",
     .Server = {AfterData("451 Local error")},
     .Commands = kActiveUpload,
     .Outcome = TOutcome::FtpError,
     .Message = "451 Local error",
     .Events = "Connect ",
     .Stored = kPayload},
    // Only a 2xx after the data confirms the file: preliminary replies are passed over.
    {.Name = "PreliminaryRepliesAfterTheDataArePassedOver",
     .Server = {AfterData("150 Still storing\r\n110 MARK 100 = 100\r\n226 Transfer complete")},
     .Commands = kActiveStored,
     .Events = "Connect Success ",
     .Stored = kPayload},
    {.Name = "FailureAfterAPreliminaryReplyIsAFailure",
     .Server = {AfterData("110 MARK 100 = 100\r\n552 Exceeded storage allocation")},
     .Commands = kActiveUpload,
     .Outcome = TOutcome::FtpError,
     .Message = "552 Exceeded",
     .Events = "Connect ",
     .Stored = kPayload},
    // Under a temporary name, a file is renamed once confirmed; a failure deletes it.
    {.Name = "TemporaryNameRenamedWhenConfirmed",
     .Setup = UseTempName,
     .Commands = kTempStored,
     .Events = "Connect Success ",
     .Stored = kPayload},
    {.Name = "TemporaryNameDeletedWhenTheServerFailsTheFile",
     .Server = {AfterData("150 Still\r\n451 Disk full")},
     .Setup = UseTempName,
     .Commands = kTempDeleted,
     .Outcome = TOutcome::FtpError,
     .Message = "451 Disk full",
     .Events = "Connect ",
     .Stored = kPayload},
    {.Name = "RenameRefused",
     .Server = {Reply("RNTO", "553 Rename not allowed")},
     .Setup = UseTempName,
     .Commands = kTempStored,
     .Outcome = TOutcome::RenameError,
     .Message = "553 Rename not allowed",
     .Events = "Connect ",
     .Stored = kPayload},
    // Whoever reaches the announced port first does not get the file.
    {.Name = "ActiveDataConnectionFromAStrangerIsTurnedAway",
     .Server = {{.Command = "STOR", .Data = TData::StrangerOnly, .Later = ""}},
     .Commands = kActiveUpload,
     .Outcome = TOutcome::SockError,
     .Message = "Accepting Timed Out",
     .Events = "Connect "},
    {.Name = "ActiveDataConnectionFromThePeerAfterAStranger",
     .Server = {{.Command = "STOR", .Data = TData::StrangerThenReceive}},
     .Commands = kActiveStored,
     .Events = "Connect Success ",
     .Stored = kPayload},
    // The server gives up on the data connection and says so: no wait for the limit.
    {.Name = "ServerRefusesTheDataConnectionWhileTheClientWaits",
     .Server = {{.Command = "STOR",
                 .Data = TData::None,
                 .Later = "425 Can't open data connection"}},
     .Setup = UseTempNameWithoutTimeOut,
     .Commands = kTempDeleted,
     .Outcome = TOutcome::FtpError,
     .Message = "425 Can't open",
     .Events = "Connect "},
    // A server whose disk is full takes part of the file, resets the data
    // connection and says why: the upload ends on that, with no time limit,
    // whether the rest of the file is still being sent or all of it waits in
    // the socket's buffer for an acknowledgement that never comes.
    {.Name = "ResetDataConnectionWithAReplyWhileTheEndWaitsForItsAcknowledgement",
     .Server = {{.Command = "STOR",
                 .Data = TData::Reset,
                 .Later = "451 Failure writing to local file."}},
     .Setup = UseTempNameWithoutTimeOut,
     .PayloadSize = 1u << 20,
     .Commands = kTempDeleted,
     .Outcome = TOutcome::FtpError,
     .Message = "451 Failure writing to local file.\r\n",
     .Events = "Connect ",
     .Stored = std::string(TScriptedFtpServer::kResetAfter, 'x'),
     .Reason = "451 Failure writing to local file.\r\n"},
    {.Name = "ResetDataConnectionWithAReplyInTheMiddleOfTheFile",
     .Server = {{.Command = "STOR",
                 .Data = TData::Reset,
                 .Later = "451 Failure writing to local file."}},
     .Setup = UseTempNameWithoutTimeOut,
     .PayloadSize = 64u << 20,
     .Commands = kTempDeleted,
     .Outcome = TOutcome::FtpError,
     .Message = "451 Failure writing to local file.\r\n",
     .Events = "Connect ",
     .Stored = std::string(TScriptedFtpServer::kResetAfter, 'x'),
     .Reason = "451 Failure writing to local file.\r\n"},
    // A server that kept only part of the file and confirmed it all the same.
    {.Name = "StoredSizeShortOfTheFileFailsTheUpload",
     .Server = {Reply("SIZE", "213 20000")},
     .Setup = UseTempName,
     .PayloadSize = 100000,
     .Commands = {"USER zelvar", "PASS secret", "TYPE I", kAnyPort, "DELE report.dat.part",
                  "STOR report.dat.part", "SIZE report.dat.part", "DELE report.dat.part", "QUIT"},
     .Outcome = TOutcome::FtpError,
     .Message = "на сервере 20000 байт из 100000",
     .Events = "Connect ",
     .Stored = std::string(100000, 'x'),
     .Reason = "на сервере 20000 байт из 100000"},
    {.Name = "StoredSizeShortOfTheFileWithoutATemporaryName",
     .Server = {Reply("SIZE", "213 20000")},
     .PayloadSize = 100000,
     .Commands = kActiveStored,
     .Outcome = TOutcome::FtpError,
     .Message = "на сервере 20000 байт из 100000",
     .Events = "Connect ",
     .Stored = std::string(100000, 'x'),
     .Reason = "на сервере 20000 байт из 100000"},
    // Neither a server without SIZE nor a refused delete of a temporary file
    // that is not there stands in the way.
    {.Name = "ServerWithoutSizeAndNothingToDeleteIsTakenAtItsWord",
     .Server = {Reply("SIZE", "502 Command not implemented"), Reply("DELE", "550 No such file")},
     .Setup = UseTempName,
     .Commands = kTempStored,
     .Events = "Connect Success ",
     .Stored = kPayload},
    // No 426 follows: when it came would decide which later command it seems to answer.
    {.Name = "DataConnectionClosedMidTransfer",
     .Server = {{.Command = "STOR", .Data = TData::CloseEarly, .Later = ""}},
     .PayloadSize = 16u << 20,
     .Commands = kActiveUpload,
     .Outcome = TOutcome::SockError,
     .Events = "Connect "},
    // The server no longer reads its control connection either, so the QUIT waits.
    {.Name = "ServerThatStopsReadingTheDataTimesOut",
     .Server = {{.Command = "STOR", .Data = TData::Stall}},
     .Setup = UsePassive,
     .PayloadSize = 16u << 20,
     .Commands = {"USER zelvar", "PASS secret", "TYPE I", "EPSV", "STOR report.dat"},
     .Outcome = TOutcome::SockError,
     .Message = "Socket send timed out",
     .Events = "Connect "},
    {.Name = "RemoteNameWithCrLfNeverReachesTheServer",
     .RemoteFile = "a.dat\r\nDELE b.dat",
     .Commands = kLogInOnly,
     .Outcome = TOutcome::FtpError,
     .Message = "Control character",
     .Events = "Connect "},
    {.Name = "EmptyPasswordAsksForItAndStillSendsPass",
     .Setup = UseNoPassword,
     .RemoteFile = "",
     .Commands = {"USER zelvar", "PASS ", "QUIT"},
     .Events = "AuthenticationNeeded Connect "},
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

class ScriptedServerTest : public ::testing::TestWithParam<TCase> {};

TEST_P(ScriptedServerTest, SendsTheExpectedCommandsAndEndsAsExpected) {
  const TCase& c = GetParam();
  TScriptedFtpServer server(c.Server);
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
  client.OnAuthenticationNeeded = [&] { events += "AuthenticationNeeded "; };
  client.OnUnSupportedFunction = [&] { events += "Unsupported "; };
  if (c.Setup) c.Setup(client);

  TOutcome outcome = TOutcome::Success;
  std::string message;
  try {
    client.Connect();
    if (!c.RemoteFile.empty()) {
      client.Upload(local.File("FTP.dat"), c.RemoteFile);
      events += "Success ";
    }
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
    // Some servers here leave no good answer to QUIT; the commands show what was sent.
  }

  EXPECT_EQ(outcome, c.Outcome) << message;
  EXPECT_EQ(message.substr(0, c.Message.size()), c.Message);
  EXPECT_EQ(events, c.Events);
  if (!c.Reason.empty()) {
    EXPECT_EQ(client.FailureReason(), c.Reason);
  }
  EXPECT_FALSE(client.Connected());
  ExpectCommands(server.Commands(), c.Commands);
  if (c.Outcome != TOutcome::SockError || !c.Stored.empty()) {
    EXPECT_EQ(server.Received(), c.Stored);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptedServerTest, ::testing::ValuesIn(kCases),
                         [](const auto& testInfo) { return testInfo.param.Name; });

}  // namespace
