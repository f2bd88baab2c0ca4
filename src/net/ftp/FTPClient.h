#pragma once

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "net/ftp/SockSession.h"

// A step the FTP server refused; the message is the server's reply line (with its
// CR LF), or the reason a command was refused before it was sent.
class FTPException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How the real host is named to a firewall in Proxy.
enum class TFirewallType { FTUser = 0, FtOpen = 1, FtSite = 2 };

// Kind of FTP transaction; uploading is the only one this client makes.
using TCmdType = int;
constexpr TCmdType kCmdUpload = 9;

using TUnsupportedEvent = std::function<void(TCmdType transType)>;
using TSuccessEvent = std::function<void(TCmdType transType)>;
using TFailureEvent = std::function<void(bool& handled, TCmdType transType)>;

// The FTP client: its own socket is the control connection; every upload opens a
// data connection of its own, accepted from the server (active, PORT) or opened to
// it (passive, PASV: always to Host, never to the address in the reply). Commands
// go out in Windows-1251; an argument with a control character is refused with
// FTPException before anything is sent.
class TFTPClient : public TSockSession {
 public:
  TFTPClient();
  ~TFTPClient() override;

  std::string UserID;
  std::string Password;
  bool Passive = false;
  TFirewallType FirewallType = TFirewallType::FTUser;
  std::string FWUserID;
  std::string FWPassword;
  bool FWAuthenticate = false;
  // Kept for settings files; the client itself does not read these two.
  int Vendor = 2411;
  bool ParseList = false;

  // OnConnect (inherited) fires when the log-in is complete, not on the TCP connect.
  THandlerEvent OnAuthenticationNeeded;
  // Assignable for settings that set it; a refused log-in is reported through
  // OnConnectionFailed, so this one is never raised.
  THandlerEvent OnAuthenticationFailed;
  TUnsupportedEvent OnUnSupportedFunction;
  TNotifyEvent OnTransactionStart;
  TNotifyEvent OnTransactionStop;
  TSuccessEvent OnSuccess;
  TFailureEvent OnFailure;

  // Connects and logs in; nothing happens when already connected.
  void Connect() override;
  // QUIT and close; nothing happens when not connected.
  void Disconnect() override;
  // Sends the command and reads the whole reply; the result is its first line.
  std::string Transaction(const std::string& command) override;
  // Cancels the data connection of the running upload.
  void Abort() override;

  // Stores localFile on the server as remoteFile (empty: the local file's name).
  void Upload(const std::string& localFile, const std::string& remoteFile);

  // Consumes the rest of a reply whose first line is line; fails when no reply came.
  void ReadContinuationLines(const std::string& line);

 private:
  [[noreturn]] void FailLogIn(const std::string& reply);
  void LogIn();
  // Refuses a reply during an upload; true when OnFailure absorbed it.
  bool FailureStep(const std::string& reply);
  void SetUpDataConnection(TSockSession& data);
  void FinishTransfer(TSockSession& data, const std::string& localFile);

  std::mutex FUploadLock;
  std::mutex FDataLock;
  std::unique_ptr<TSockSession> FDataConnection;
};
