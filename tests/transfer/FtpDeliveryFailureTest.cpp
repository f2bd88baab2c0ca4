// FTP jobs that fail: the lines the worker and the client's events write, whether
// the upload is skipped, and that the worker goes on with the jobs after.
//
// Every failure the server had words for is told with them on a reason line;
// a log-in that never completed is no transfer, whatever ended it.
//
// Each case runs in two rounds. First the failing job is queued together with a
// copy job: the copy must follow, and since it does not touch FFTPError the flag
// still shows what the failing job left. Then an upload to the real server falls
// due: it must get through whatever the failure left behind.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "support/FreePort.h"
#include "support/ScriptedFtpServer.h"
#include "support/WaitUntil.h"
#include "transfer/FtpDeliveryFixture.h"

using namespace std::chrono_literals;

namespace {

using namespace FtpScript;

// SlowName: a host name whose lookup outlasts the time limit.
enum class TServer { Real, Scripted, ClosedPort, UnknownName, SlowName, ZeroAddress };

struct TFailureCase {
  std::string Name;
  TServer Server;
  std::vector<TReaction> Differences{};  // of the scripted server from an ordinary one
  std::string User = "zelvar";
  std::string Pswd = "secret";
  bool Passive = false;
  bool LogFTPErr = true;
  bool Unlimited = false;  // ChkFTPTimeOut
  int TimeOut = 5;         // EdFTPTimeOut, seconds
  // Job lines of the failing job; "{host}" stands for its host.
  std::vector<std::string> Expected;
  bool FTPError = false;
  bool StaysOpen = false;  // the connection is still open after the job
  // The commands the scripted server must have received in the end.
  std::vector<TExpected> Commands{};
};
void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Name; }

// A refused or failed upload, under the temporary name, whose stale file is
// deleted first.
const std::vector<TExpected> kUploadCommands = {
    "USER zelvar",       "PASS secret",       "TYPE I", kAnyPort,
    "DELE day.dat.part", "STOR day.dat.part", "QUIT"};
// An upload the server confirms, checked by its size and renamed.
const std::vector<TExpected> kStoredCommands = {"USER zelvar",
                                                "PASS secret",
                                                "TYPE I",
                                                kAnyPort,
                                                "DELE day.dat.part",
                                                "STOR day.dat.part",
                                                "SIZE day.dat.part",
                                                "RNFR day.dat.part",
                                                "RNTO day.dat",
                                                "QUIT"};

// Refused after the data: the temporary file is deleted, and only that.
const std::vector<TExpected> kRefusedAfterTheData = {
    "USER zelvar",       "PASS secret",       "TYPE I", kAnyPort, "DELE day.dat.part",
    "STOR day.dat.part", "DELE day.dat.part", "QUIT"};

const std::string kConnected = "  | Установлена связь с ftp://{host}";
const std::string kSending = "  | Передача: day.dat";
const std::string kSent = "  | Передано: day.dat";
const std::string kFailed = "! | Ошибка при передаче: day.dat";
const std::string kJobError = "! | Ошибка при взаимодействии с сервером ftp://{host}";
const std::string kRefused = "! | Связь не установлена ftp://{host}";
std::string Reason(const std::string& reason) { return "! |   Причина: " + reason; }
const std::string kLoginIncorrect = Reason("неверный пароль: 530 Login incorrect.");
const std::string kAuthenticationFailed = Reason("неверный пароль: 530 Authentication failed.");
const std::string kTimedOut = Reason("время ожидания истекло");
const std::string kClosed = Reason("сервер закрыл соединение");
// A refused upload: the server's words after the transfer's line.
std::vector<std::string> RefusedUpload(const std::string& reason) {
  return {kConnected, kSending, kFailed, Reason(reason)};
}
const std::string kNoCredentials = "! | Необходимо указать имя пользователя и пароль ftp://{host}";

const std::vector<TFailureCase> kCases = {
    {.Name = "UnknownHostName",
     .Server = TServer::UnknownName,
     .Expected = {"! | Неверное имя сервера ftp://{host}", kJobError},
     .FTPError = true},
    {.Name = "HostLookupBeyondTheLimit",
     .Server = TServer::SlowName,
     .TimeOut = 1,
     .Expected = {kRefused, kTimedOut, kJobError},
     .FTPError = true},
    // 0.0.0.0 with the real server's port: a connect to it would reach that server.
    {.Name = "ZeroAddress",
     .Server = TServer::ZeroAddress,
     .Expected = {"! | Неверное имя сервера ftp://{host}", kJobError},
     .FTPError = true},
    {.Name = "NobodyListens",
     .Server = TServer::ClosedPort,
     .Expected = {kRefused, kJobError},
     .FTPError = true},
    {.Name = "LogInRefused",
     .Server = TServer::Scripted,
     .Differences = {Reply("PASS", "530 Login incorrect.")},
     .Expected = {kRefused, kLoginIncorrect, kJobError},
     .FTPError = true,
     .Commands = {"USER zelvar", "PASS secret", "QUIT"}},
    {.Name = "LogInRefusedUnlogged",
     .Server = TServer::Scripted,
     .Differences = {Reply("PASS", "530 Login incorrect.")},
     .LogFTPErr = false,
     .Expected = {kJobError},
     .FTPError = true,
     .Commands = {"USER zelvar", "PASS secret", "QUIT"}},
    {.Name = "WrongPasswordAtTheRealServer",
     .Server = TServer::Real,
     .Pswd = "wrong",
     .Expected = {kRefused, kAuthenticationFailed, kJobError},
     .FTPError = true},
    {.Name = "EmptyPasswordRefusedByTheRealServer",
     .Server = TServer::Real,
     .Pswd = "",
     .Expected = {kNoCredentials, kRefused, kAuthenticationFailed, kJobError},
     .FTPError = true},
    // The log-in succeeds, the upload is skipped all the same, and the
    // connection stays open until the next upload closes it first.
    {.Name = "EmptyPasswordAccepted",
     .Server = TServer::Scripted,
     .Pswd = "",
     .Expected = {kNoCredentials, kConnected},
     .FTPError = true,
     .StaysOpen = true,
     .Commands = {"USER zelvar", "PASS ", "QUIT"}},
    // The server drops the connection left open (as on its idle time-out)
    // before the next upload: that upload must not fail for it.
    {.Name = "EmptyPasswordThenClosedByTheServer",
     .Server = TServer::Scripted,
     .Differences = {{.Command = "PASS",
                      .Later = "421 No transfer timeout: closing control connection.",
                      .Then = TThen::Close}},
     .Pswd = "",
     .Expected = {kNoCredentials, kConnected},
     .FTPError = true,
     .StaysOpen = true,
     .Commands = {"USER zelvar", "PASS "}},
    {.Name = "EmptyPasswordUnlogged",
     .Server = TServer::Scripted,
     .Pswd = "",
     .LogFTPErr = false,
     .Expected = {kConnected},
     .FTPError = true,
     .StaysOpen = true,
     .Commands = {"USER zelvar", "PASS ", "QUIT"}},
    {.Name = "StoreNotSupported",
     .Server = TServer::Scripted,
     .Differences = {Reply("STOR", "502 Command not implemented.")},
     .Expected = {kConnected, kSending, "! | Не поддерживается запись файла ftp://{host}",
                  Reason("502 Command not implemented."), kFailed,
                  Reason("502 Command not implemented.")},
     .Commands = kUploadCommands},
    {.Name = "StoreNotSupportedUnlogged",
     .Server = TServer::Scripted,
     .Differences = {Reply("STOR", "502 Command not implemented.")},
     .LogFTPErr = false,
     .Expected = RefusedUpload("502 Command not implemented."),
     .Commands = kUploadCommands},
    {.Name = "StoreDenied",
     .Server = TServer::Scripted,
     .Differences = {Reply("STOR", "550 Permission denied.")},
     .Expected = RefusedUpload("нет прав на запись: 550 Permission denied."),
     .Commands = kUploadCommands},
    {.Name = "StoreDeniedByTheRealServer",
     .Server = TServer::Real,
     .User = "reader",
     .Expected = RefusedUpload("нет прав на запись: 550 Not enough privileges.")},
    {.Name = "StoreNameRefused",
     .Server = TServer::Scripted,
     .Differences = {Reply("STOR", "553 Could not create file.")},
     .Expected = RefusedUpload("нет прав на запись: 553 Could not create file."),
     .Commands = kUploadCommands},
    {.Name = "StoreWithoutRoom",
     .Server = TServer::Scripted,
     .Differences = {Reply("STOR", "452 Insufficient storage space.")},
     .Expected = RefusedUpload("нет места на сервере: 452 Insufficient storage space."),
     .Commands = kUploadCommands},
    {.Name = "ServerClosingAtEpsv",
     .Server = TServer::Scripted,
     .Differences = {CloseAfter("EPSV", "421 Service not available, closing control connection.")},
     .Passive = true,
     .Expected = RefusedUpload(
         "сервер закрыл соединение: 421 Service not available, closing control connection."),
     .Commands = {"USER zelvar", "PASS secret", "TYPE I", "EPSV"}},
    // A log-in that never completed: no transfer is tried, and the job ends
    // with the error.
    {.Name = "GreetingWithoutCode",
     .Server = TServer::Scripted,
     .Differences = {Greeting("Welcome")},
     .Expected = {kRefused, Reason("Welcome"), kJobError},
     .FTPError = true,
     .Commands = {"QUIT"}},
    {.Name = "ClosedBeforeTheGreeting",
     .Server = TServer::Scripted,
     .Differences = {CloseAfter(kConnect)},
     .Expected = {kRefused, kClosed, kJobError},
     .FTPError = true},
    {.Name = "ClosedAfterTheGreeting",
     .Server = TServer::Scripted,
     .Differences = {CloseAfter(kConnect, "220 Ready.")},
     .Expected = {kRefused, kClosed, kJobError},
     .FTPError = true},
    {.Name = "GreetingRefused",
     .Server = TServer::Scripted,
     .Differences = {CloseAfter(kConnect, "421 Too many connections.")},
     .Expected = {kRefused, Reason("сервер закрыл соединение: 421 Too many connections."),
                  kJobError},
     .FTPError = true},
    {.Name = "NeverGreeting",
     .Server = TServer::Scripted,
     .Differences = {SilentAfter(kConnect)},
     .TimeOut = 1,
     .Expected = {kRefused, kTimedOut, kJobError},
     .FTPError = true,
     .Commands = {"QUIT"}},
    {.Name = "SilentAfterUser",
     .Server = TServer::Scripted,
     .Differences = {SilentAfter("USER")},
     .TimeOut = 1,
     .Expected = {kRefused, kTimedOut, kJobError},
     .FTPError = true,
     .Commands = {"USER zelvar", "QUIT"}},
    {.Name = "SilentDuringLogIn",
     .Server = TServer::Scripted,
     .Differences = {SilentAfter("PASS")},
     .TimeOut = 1,
     .Expected = {kRefused, kTimedOut, kJobError},
     .FTPError = true,
     .Commands = {"USER zelvar", "PASS secret", "QUIT"}},
    // "Ready in a while": USER waits for the 220 that follows.
    {.Name = "ReadyLater",
     .Server = TServer::Scripted,
     .Differences = {Greeting("120 Ready in 1 minute.\r\n|220 Ready.")},
     .Expected = {kConnected, kSending, kSent},
     .Commands = kStoredCommands},
    {.Name = "ReadyLaterThenRefusing",
     .Server = TServer::Scripted,
     .Differences = {CloseAfter(kConnect, "120 Ready in 1 minute.\r\n|421 Shutting down.")},
     .Expected = {kRefused, Reason("сервер закрыл соединение: 421 Shutting down."), kJobError},
     .FTPError = true},
    // The server takes the file but neither confirms it nor answers QUIT: the
    // transfer has failed, and the failing disconnect then ends the job.
    {.Name = "SilentAfterTheData",
     .Server = TServer::Scripted,
     .Differences = {{.Command = "STOR", .Later = "", .Then = TThen::Silence}},
     .TimeOut = 1,
     .Expected = {kConnected, kSending, kFailed, kTimedOut, kJobError},
     .Commands = kUploadCommands},
    // A full disk after the data.
    {.Name = "DiskFullAfterTheData",
     .Server = TServer::Scripted,
     .Differences = {AfterData("150 Still storing\r\n451 Disk full")},
     .Expected = RefusedUpload("ошибка на сервере: 451 Disk full"),
     .Commands = kRefusedAfterTheData},
    {.Name = "QuotaExceededAfterTheData",
     .Server = TServer::Scripted,
     .Differences = {AfterData("552 Exceeded storage allocation.")},
     .Expected = RefusedUpload("нет места на сервере: 552 Exceeded storage allocation."),
     .Commands = kRefusedAfterTheData},
    {.Name = "NoRoomAfterTheData",
     .Server = TServer::Scripted,
     .Differences = {AfterData("452 Insufficient storage space.")},
     .Expected = RefusedUpload("нет места на сервере: 452 Insufficient storage space."),
     .Commands = kRefusedAfterTheData},
    {.Name = "TransferAbortedByTheServer",
     .Server = TServer::Scripted,
     .Differences = {AfterData("426 Connection closed; transfer aborted.")},
     .Expected =
         RefusedUpload("передача прервана сервером: 426 Connection closed; transfer aborted."),
     .Commands = kRefusedAfterTheData},
    // The file is stored whole but the server will not rename it: a failed
    // transfer with a line of its own naming the reply.
    {.Name = "RenameRefused",
     .Server = TServer::Scripted,
     .Differences = {Reply("RNTO", "553 Rename\x01 not permitted.")},
     .Expected = {kConnected, kSending,
                  "! | Сервер не переименовал day.dat.part в day.dat: 553 Rename  not permitted.",
                  kFailed},
     .Commands = kStoredCommands},
    {.Name = "SlowLogInBeyondTheLimit",
     .Server = TServer::Scripted,
     .Differences = {Slow("PASS", 3000)},
     .TimeOut = 1,
     .Expected = {kRefused, kTimedOut, kJobError},
     .FTPError = true,
     .Commands = {"USER zelvar", "PASS secret", "QUIT"}},
    {.Name = "SlowLogInWithoutALimit",
     .Server = TServer::Scripted,
     .Differences = {Slow("PASS", 3000)},
     .Unlimited = true,
     .TimeOut = 1,
     .Expected = {kConnected, kSending, kSent},
     .Commands = kStoredCommands},
};

std::vector<std::string> WithHost(const std::vector<std::string>& lines, const std::string& host) {
  std::vector<std::string> out;
  for (std::string line : lines) {
    const auto at = line.find("{host}");
    if (at != std::string::npos) line.replace(at, 6, host);
    out.push_back(line);
  }
  return out;
}

class FtpFailures : public FtpDeliveryFixture,
                    public ::testing::WithParamInterface<TFailureCase> {};

}  // namespace

TEST_P(FtpFailures, AreLoggedInOrderAndTheWorkerGoesOn) {
  const TFailureCase& c = GetParam();
  std::unique_ptr<TScriptedFtpServer> scripted;
  std::string host;
  switch (c.Server) {
    case TServer::Real:
      host = RealHost();
      break;
    case TServer::Scripted:
      scripted = std::make_unique<TScriptedFtpServer>(c.Differences);
      host = "127.0.0.1:" + std::to_string(scripted->Port());
      break;
    case TServer::ClosedPort:
      host = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
      break;
    case TServer::UnknownName:
      host = "ftp.nowhere.example";
      break;
    case TServer::SlowName:
      host = "ftp.slow.example";
      // The lookup is left to end on its own.
      Probe().FTPClient1.Resolver = [](const std::string&) -> std::optional<TSocketAddress> {
        std::this_thread::sleep_for(3s);
        return std::nullopt;
      };
      break;
    case TServer::ZeroAddress:
      host = "0.0.0.0:" + std::to_string(Server->Port());
      break;
  }
  AddFtpReciever("day.dat", host, c.User, c.Pswd).FTP.Passive = c.Passive;
  AddReciever("copy.txt", 5s);
  std::filesystem::create_directories(Dir.File("out"));
  Options.ChkLogFTPConnect = true;
  Options.ChkLogFiles = true;
  Options.ChkLogErrFiles = true;
  Options.ChkLogFTPErr = c.LogFTPErr;
  Options.ChkFTPTimeOut = c.Unlimited;
  Options.EdFTPTimeOut = c.TimeOut;

  Transfer->SButSendClick(true);
  ASSERT_TRUE(WaitForWorker());
  auto expected = WithHost(c.Expected, host);
  // A failed upload is tried again later.
  if (expected.back() != WithHost({kSent}, host)[0]) {
    expected.push_back("! | Повтор передачи через 15 с: day.dat");
  }
  for (const char* line : {"  | Передача: ", "  | Передано: "}) {
    expected.push_back(line + Dir.File("out/copy.txt"));
  }
  EXPECT_EQ(JobLines(), expected);
  // The receiver's record keeps the first reason the job's lines give.
  if (c.LogFTPErr) {
    const std::string mark = Reason("");
    const auto reason = std::ranges::find_if(
        c.Expected, [&](const std::string& line) { return line.starts_with(mark); });
    EXPECT_EQ(Transfer->DeliveryRecord(1).FailureReason,
              reason == c.Expected.end() ? "" : reason->substr(mark.size()));
  }
  EXPECT_EQ(Probe().FFTPError, c.FTPError);
  EXPECT_FALSE(Probe().FSending);
  EXPECT_EQ(Dir.Read("out/copy.txt"), "data of 2 #2");
  EXPECT_EQ(Probe().FTPClient1.Connected(), c.StaysOpen);
  if (c.StaysOpen) {
    ASSERT_TRUE(scripted);
    EXPECT_EQ(scripted->Commands().back(), "PASS ");
  }

  // The next upload, to the real server, gets through.
  if (scripted && std::ranges::any_of(c.Differences, [](const TReaction& reaction) {
        return reaction.Then == TThen::Close;
      })) {
    ASSERT_TRUE(WaitUntil([&] { return scripted->Closed(); }));
  }
  AddFtpReciever("next.dat", RealHost(), "zelvar", "secret", 1s);
  Dispatcher.Advance(1s);
  ASSERT_TRUE(WaitForWorker());
  for (const std::string& line :
       {kConnected, std::string("  | Передача: next.dat"), std::string("  | Передано: next.dat")}) {
    expected.push_back(WithHost({line}, RealHost())[0]);
  }
  EXPECT_EQ(JobLines(), expected);
  EXPECT_EQ(Home.Read("next.dat"), "data of 3 #3");
  EXPECT_FALSE(std::filesystem::exists(Home.File("day.dat")));
  if (!scripted) return;
  // A command sent just before a time-out may reach the server a little later.
  WaitUntil([&] { return scripted->HasCommands(c.Commands.size()); });
  ExpectCommands(scripted->Commands(), c.Commands);
  if (std::find(c.Expected.begin(), c.Expected.end(), kSent) != c.Expected.end()) {
    EXPECT_EQ(scripted->Received(), "data of 1 #1");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FtpFailures, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return test.param.Name; });
