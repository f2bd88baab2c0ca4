#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A one-connection FTP server that plays a script, for replies and faults a real
// server will not produce. Each step optionally reads one command, then sends its
// reply. In a reply "|" splits packets sent with a pause between them,
// "%PASV%" becomes a passive-mode address whose port is the server's data listener
// but whose host is 127.0.0.2, where nothing listens, and "%EPSV%" the extended
// form "|||port|" of that port. After the script a QUIT is answered with 221,
// anything else with 500.
class TScriptedFtpServer {
 public:
  enum class TAction {
    Reply,          // send the reply and go on
    ReplyAndClose,  // send the reply and close the control connection
    ReplyAndHang,   // send the reply, then answer nothing more
    ReceiveData,    // send the reply, then take the data connection until its end
    CloseData,      // send the reply, take a little data, then close the data connection
    StallData,      // send the reply, open the data connection and never read from it
    // Active mode: send the reply, then connect to the client's port from
    // 127.0.0.2, another address than the control connection's, and wait to be
    // turned away; then, for StrangerThenData, take the data from 127.0.0.1.
    StrangerOnly,
    StrangerThenData,
  };
  struct TStep {
    bool ReadsCommand;
    std::string Reply;
    TAction Action = TAction::Reply;
    int DelayMs = 0;  // pause before the reply
  };

  explicit TScriptedFtpServer(std::vector<TStep> script);
  ~TScriptedFtpServer();

  int Port() const { return FPort; }
  // The commands received, without their CR LF, converted to UTF-8.
  std::vector<std::string> Commands() const;
  // The bytes that came over the data connection.
  std::string Received() const;
  // True once the given number of commands has arrived.
  bool HasCommands(std::size_t count) const;
  // True once the control connection has been accepted.
  bool Accepted() const { return FAccepted; }
  // True once the script has closed the control connection.
  bool Closed() const { return FClosed; }

 private:
  void Run();
  bool ReadCommand(std::string& line);
  void Send(const std::string& reply);
  std::string Expand(std::string text);
  bool Pause(int ms);
  void TakeData(TAction action);
  int ConnectToClient(const char* fromAddress);
  void TurnedAway();

  std::vector<TStep> FScript;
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
  std::atomic<bool> FAccepted{false};
  std::atomic<bool> FClosed{false};
  std::thread FThread;
};

// The script's words: a step that reads a command, then replies; a step that
// only speaks; and the steps of an ordinary active-mode upload.
namespace FtpScript {
using TStep = TScriptedFtpServer::TStep;
using TAction = TScriptedFtpServer::TAction;

inline TStep Cmd(std::string reply, TAction action = TAction::Reply, int delayMs = 0) {
  return {true, std::move(reply), action, delayMs};
}
inline TStep Say(std::string reply, TAction action = TAction::Reply) {
  return {false, std::move(reply), action, 0};
}
inline const TStep kGreeting = Say("220 Ready\r\n");
inline const TStep kUser = Cmd("331 Password required\r\n");
inline const TStep kPass = Cmd("230 Logged in\r\n");
inline const TStep kType = Cmd("200 Type set to I\r\n");
inline const TStep kPort = Cmd("200 PORT ok\r\n");
inline const TStep kStor = Cmd("150 Opening data connection\r\n", TAction::ReceiveData);
inline const TStep kDone = Say("226 Transfer complete\r\n");
// The PORT command of the client on the loopback, any port.
inline const std::string kPortPattern = R"(PORT 127,0,0,1,\d{1,3},\d{1,3})";
}  // namespace FtpScript
