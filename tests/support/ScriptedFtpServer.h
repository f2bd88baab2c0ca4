#pragma once

#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A one-connection FTP server for replies and faults a real server will not
// produce. It plays the dialogue of an ordinary server (see NormalReaction in
// the .cpp: greeting 220, USER 331, PASS 230, TYPE 200, PORT 200, EPSV 229,
// PASV 227, STOR 150 then the data then 226, SIZE 213 with the size of the
// latest data connection's bytes, RNFR 350, RNTO 250, DELE 250, QUIT 221,
// anything else 500); a test names only the commands its server answers
// otherwise.
//
// In a reply "|" splits packets sent with a pause between them; a reply whose
// last line has no line end gets CR LF. "%PASV%" becomes a passive-mode address
// whose port is the server's data listener but whose host is 127.0.0.2, where
// nothing listens, and "%EPSV%" the extended form "|||port|" of that port: a
// client has to connect to the control connection's peer.
class TScriptedFtpServer {
 public:
  // What happens on the data connection after a preliminary (1xx) reply.
  enum class TData {
    None,        // nothing: no connection is made or taken
    Receive,     // take the data connection until its end
    CloseEarly,  // take a little data, then close the data connection
    // Take kResetAfter bytes and, once the client can send no more, reset
    // the data connection, as a server whose disk is full does.
    Reset,
    Stall,  // open the data connection and never read from it
    // Active mode: connect to the client's port from 127.0.0.2, another
    // address than the control connection's, and wait to be turned away;
    // then, for StrangerThenReceive, take the data from 127.0.0.1.
    StrangerOnly,
    StrangerThenReceive,
  };
  static constexpr std::size_t kResetAfter = 20000;
  // What the server does once the reaction has been played.
  enum class TThen { GoOn, Close, Silence };

  // How the server answers a command: every occurrence of it. Unset fields
  // are those of the ordinary server; a final (not 1xx) reply opens no data
  // connection and is followed only by a Later that is given.
  struct TReaction {
    std::string Command;  // the verb; kConnect for the greeting
    std::optional<std::string> Reply = std::nullopt;
    std::optional<TData> Data = std::nullopt;
    std::optional<std::string> Later = std::nullopt;  // said after the reply and the data
    TThen Then = TThen::GoOn;
    int DelayMs = 0;  // pause before the reply
  };

  // The reactions that differ from the ordinary server's, one per command (a
  // second one for a command is refused: it would never be played).
  // With AF_INET6 the server listens on ::1, its passive data port too; its
  // active-mode connections stay IPv4.
  explicit TScriptedFtpServer(std::vector<TReaction> differences = {}, int family = AF_INET);
  ~TScriptedFtpServer();
  TScriptedFtpServer(const TScriptedFtpServer&) = delete;
  TScriptedFtpServer& operator=(const TScriptedFtpServer&) = delete;

  int Port() const { return FPort; }
  // The commands received, without their CR LF, converted to UTF-8.
  std::vector<std::string> Commands() const;
  // The bytes that came over the data connection.
  std::string Received() const;
  // True once the given number of commands has arrived.
  bool HasCommands(std::size_t count) const;
  // True once the control connection has been accepted.
  bool Accepted() const { return FAccepted; }
  // True once the server has closed the control connection.
  bool Closed() const { return FClosed; }

 private:
  void Run();
  // False once the server is to say nothing more.
  bool Play(const std::string& command);
  TReaction ReactionTo(const std::string& command) const;
  bool ReadCommand(std::string& line);
  void Send(const std::string& reply);
  std::string Expand(std::string text);
  bool Pause(int ms);
  void TakeData(TData data);
  int ConnectToClient(const char* fromAddress);
  void TurnedAway();

  std::vector<TReaction> FDifferences;
  int FFamily;
  int FListener = -1;
  int FControl = -1;
  int FDataListener = -1;
  int FActivePort = 0;
  int FStopPipe[2] = {-1, -1};
  int FPort = 0;
  std::string FInput;
  mutable std::mutex FLock;
  std::vector<std::string> FCommands;
  std::string FReceived;
  std::size_t FLatestDataSize = 0;  // of the latest data connection, for SIZE
  std::atomic<bool> FAccepted{false};
  std::atomic<bool> FClosed{false};
  std::thread FThread;
};

// The words of the tests' differences, and the commands they expect.
namespace FtpScript {
using TReaction = TScriptedFtpServer::TReaction;
using TData = TScriptedFtpServer::TData;
using TThen = TScriptedFtpServer::TThen;

// The "command" the greeting answers: the connection itself.
inline const std::string kConnect;

inline TReaction Reply(std::string command, std::string reply) {
  return {.Command = std::move(command), .Reply = std::move(reply)};
}
inline TReaction Greeting(std::string reply) { return Reply(kConnect, std::move(reply)); }
// The reply after the data connection in place of 226.
inline TReaction AfterData(std::string later) {
  return {.Command = "STOR", .Later = std::move(later)};
}
// Says reply (nothing when empty), then closes the control connection.
inline TReaction CloseAfter(std::string command, std::string reply = "") {
  return {.Command = std::move(command), .Reply = std::move(reply), .Then = TThen::Close};
}
// Says reply (nothing when empty), then reads on but answers nothing more.
inline TReaction SilentAfter(std::string command, std::string reply = "") {
  return {.Command = std::move(command), .Reply = std::move(reply), .Then = TThen::Silence};
}
// The ordinary reply, late.
inline TReaction Slow(std::string command, int delayMs) {
  return {.Command = std::move(command), .DelayMs = delayMs};
}

// A command the client must send: its exact text, or, where a case asks for
// it, a regular expression.
struct TExpected {
  // Implicit, so that a list of expected commands reads as plain text.
  TExpected(const char* text) : Text(text) {}
  TExpected(std::string text) : Text(std::move(text)) {}
  std::string Text;
  bool IsPattern = false;
};
inline TExpected Pattern(std::string pattern) {
  TExpected expected(std::move(pattern));
  expected.IsPattern = true;
  return expected;
}
// The PORT command of the client on the loopback, any port.
inline const TExpected kAnyPort = Pattern(R"(PORT 127,0,0,1,\d{1,3},\d{1,3})");

// Adds a test failure for each command that is not the one expected.
void ExpectCommands(const std::vector<std::string>& got, const std::vector<TExpected>& expected);
}  // namespace FtpScript
