#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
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

// The server refused to rename the uploaded file to its final name; the message
// is the refusing reply line.
class FTPRenameError : public FTPException {
 public:
  using FTPException::FTPException;
};

// The step of a log-in or an upload a failure came at: the command whose reply
// (or the want of one) ended it.
enum class TFtpStep { None, Greeting, User, Password, Tls, Type, DataConnection, Store, AfterData };

// How a step failed: the server refused it (its reply is the failure's
// reason), gave no reply within the time limit, closed the connection, the
// wait was cancelled, or the connection broke (the system's reason).
enum class TFtpFault { None, Refused, TimedOut, Closed, Canceled, Broken };

// The server closed the control connection where a reply was due.
class EServerClosed : public ESockError {
 public:
  EServerClosed() : ESockError("Connection closed by server") {}
};

using TTlsFailureEvent = std::function<void(TTlsFailure failure, const std::string& detail)>;

// The FTP client: its own socket is the control connection; every upload opens a
// data connection of its own, accepted from the server (active, PORT or over
// IPv6 EPRT; only from the control connection's peer) or opened to it (passive,
// EPSV or PASV, over IPv6 EPSV only: always to the control connection's peer,
// never to the address in the reply). Commands go
// out in Windows-1251; an argument with a control character is refused with
// FTPException before anything is sent.
//
// An upload counts only when the server confirms it with a 2xx reply after the
// data. With TempName it goes to a temporary name (TempNameOf) that is renamed to
// the final one only then, so a failed upload never replaces a good file; a failed
// upload resets its data connection, so the server cannot take a half file for a
// whole one, and deletes its temporary file. What the client says after a failure
// (the clean-up, the QUIT) is bounded by kCleanUpMs altogether.
//
// With Tls the log-in is explicit TLS: AUTH TLS right after the greeting, the
// server's certificate checked before USER and PASS are sent, then PBSZ 0 and
// PROT P, so that every data connection is TLS too, resuming the control
// connection's session. A server that refuses any of it fails the log-in: there
// is no fall-back to plain text. A server that answers a command in plain text
// after the handshake (vsftpd that will not run says why so) has closed the
// connection: its reply is taken as a refusal, never as anything else.
//
// A failure the other side gave words for keeps them in FailureReason: the
// reply that refused the log-in or a step of the upload, the TLS library's
// reason (or the server's words in plain text) for a TLS that failed, the
// system's reason for a broken connection. FailedStep and FailureFault say
// where and how it failed, so that the station can name it in its own words.
//
// A log-in that fails is told once: by OnTlsFailure when its TLS failed, by
// OnConnectionFailed otherwise (a refusal, a time-out, a close, a cancel or a
// socket error alike; OnError does not fire for it).
class TFTPClient : public TSockSession {
 public:
  TFTPClient();
  ~TFTPClient() override;

  std::string UserID;
  std::string Password;
  bool Passive = false;
  bool TempName = false;
  bool Tls = false;
  // How the server's certificate is trusted (see TTlsPolicy); the host name
  // checked is that of Host.
  std::string TlsCAFile;
  std::string TlsFingerprint;

  // OnConnect (inherited) fires when the log-in is complete, not on the TCP connect.
  // The user or the password is empty; fires before USER is sent.
  std::function<void()> OnAuthenticationNeeded;
  // The server knows no STOR (500 to 502); fires before the upload's exception.
  std::function<void()> OnUnSupportedFunction;
  // The TLS of the log-in failed; fires before the log-in's exception.
  TTlsFailureEvent OnTlsFailure;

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
  // Stores the snapshot on the server as remoteFile.
  void Upload(const TFileSnapshot& file, const std::string& remoteFile);
  // Cancels whatever the client waits for, on the control connection and the
  // data connection alike; callable from another thread. The clean-up after a
  // failure is not cancelled: it is bounded by kCleanUpMs of its own, and
  // without it the temporary file would stay on the server.
  void Interrupt();

  // The other side's words on the failure of the latest Connect or Upload, as
  // they came (a reply line with its line end); empty when it gave none. Set
  // before the failure's event fires.
  const std::string& FailureReason() const { return FFailureReason; }
  // The step the latest Connect or Upload failed at, and how; set with
  // FailureReason.
  TFtpStep FailedStep() const { return FStep; }
  TFtpFault FailureFault() const { return FFault; }

  // The name an upload with TempName goes to before it is renamed.
  static std::string TempNameOf(const std::string& remoteName) { return remoteName + ".part"; }
  static constexpr int kCleanUpMs = 2000;

  // Consumes the rest of a reply whose first line is line; fails when no reply came.
  void ReadContinuationLines(const std::string& line);

 private:
  [[noreturn]] void FailLogIn(const std::string& reply);
  // Keeps the refusing reply of the step under way as the failure.
  void NoteRefusal(const std::string& reply);
  // Keeps how the step under way failed, unless its failure was kept already.
  void NoteFailure(std::exception_ptr error);
  // Reports a log-in failure that no event has told yet.
  void TellLogInFailure();
  void LogIn();
  void SecureLogIn();
  [[noreturn]] void FailTls(const ETlsError& error);
  // A data connection for the upload, where Interrupt reaches it.
  TSockSession& NewDataConnection();
  // TYPE, the data connection, STOR, the data and the rename.
  void StoreFile(TSockSession& data, const TFileSnapshot& file, const std::string& remoteName);
  // Sends the file and reads the server's word on it.
  void TransferConfirmed(TSockSession& data, const TFileSnapshot& file, const std::string& target);
  // Fails the upload on a refusing reply.
  [[noreturn]] void FailureStep(const std::string& reply);
  // Sets up the data connection.
  void PrepareDataConnection(TSockSession& data);
  // EPSV or PASV.
  int PassiveDataPort(bool ipv6);
  void FinishTransfer(TSockSession& data, const TFileSnapshot& file);
  // Reads a whole reply, passing over preliminary (1xx) ones.
  std::string ReadFinalReply();
  // After a failed transfer: the data connection is reset, the server's word on
  // it is read if still due, and the temporary file is deleted. The result is
  // the word read when it refuses the file, else empty.
  std::string AbandonTransfer(TSockSession& data, const std::string& target, bool replyDue);
  // A server may keep only part of a file and still confirm it: one that
  // tells sizes (SIZE, in image type) must hold the whole file under target,
  // or the upload fails with both sizes as its reason and the temporary file
  // is deleted.
  void CheckStoredSize(const std::string& target, std::uint64_t size);
  void RenameTo(const std::string& from, const std::string& to);
  // From a failure on, what is said to the server is bounded by kCleanUpMs,
  // and a cancel of the control connection from before is dropped.
  void StartCleanUp();
  // Milliseconds left of the clean-up's bound, 0 when it is spent.
  int CleanUpLeftMs() const;
  // Runs one exchange of the clean-up with a time limit of what is left of it;
  // false when nothing is left or the exchange failed.
  bool WithinCleanUp(const std::function<void()>& exchange);

  std::mutex FUploadLock;
  std::mutex FDataLock;
  std::unique_ptr<TSockSession> FDataConnection;
  bool FEpsvRefused = false;                 // this server knows no EPSV: PASV from now on
  std::shared_ptr<TTlsContext> FTlsContext;  // of the current log-in, when it has TLS
  // The TLS handshake of the log-in failed: the connection is past speaking to.
  bool FTlsBroken = false;
  std::string FFailureReason;
  TFtpStep FStep = TFtpStep::None;  // the step under way, or the one that failed
  TFtpFault FFault = TFtpFault::None;
  bool FFailureTold = false;  // an event has told the log-in's failure
  std::atomic<bool> FCleaningUp{false};
  // Taken by Interrupt and StartCleanUp: a cancel comes either before the
  // clean-up, which drops it, or not at all.
  std::mutex FCleanUpLock;
  std::chrono::steady_clock::time_point FCleanUpEnd;
};
