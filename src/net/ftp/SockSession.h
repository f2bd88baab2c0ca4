#pragma once

#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/ftp/HostLookup.h"
#include "net/ftp/SockErrors.h"
#include "net/ftp/TlsChannel.h"
#include "platform/FileSnapshot.h"

class TSockSession;

using TNotifyEvent = std::function<void(TSockSession* sender)>;
using TOnErrorEvent =
    std::function<void(TSockSession* sender, std::uint16_t errorNumber, const std::string& text)>;

// One TCP socket, IPv4 or IPv6, with blocking-style operations. The socket itself never
// blocks: every wait polls it in short slices and checks the time-out deadline and
// the cancel flag, so a wait ends on its event, on TimeOut or on Cancel. Text goes
// out in Windows-1251 and comes back converted to UTF-8.
//
// A session is used by one thread; only Cancel (and Abort) may be called from
// another one.
class TSockSession {
 public:
  TSockSession();
  virtual ~TSockSession();
  TSockSession(const TSockSession&) = delete;
  TSockSession& operator=(const TSockSession&) = delete;

  // Peer name or numeric address, optionally followed by ":port"; an IPv6
  // address with a port goes in brackets, "[::1]:2121" (see SplitHostPort).
  std::string Host;
  // Peer port for Connect (when Host names none); local port for Listen, 0 = any.
  int Port = 0;
  // Limit of each wait in milliseconds; 0 = no limit.
  int TimeOut = 0;

  TNotifyEvent OnConnect;
  TNotifyEvent OnDisconnect;
  // Host names no address (or one that names no peer); fires before Connect fails.
  std::function<void()> OnInvalidHost;
  TNotifyEvent OnConnectionFailed;
  TOnErrorEvent OnError;

  // Replaces the system's name lookup (tests use this to stay off the network).
  THostResolver Resolver = SystemResolveHost;

  // When set, Accept takes a connection only from this host (its port aside):
  // one from anywhere else is closed and the wait goes on, so whoever reaches
  // an announced port first does not get the data.
  std::optional<TSocketAddress> AcceptFrom;
  // When set, input on this socket ends the wait of Accept with "Accepting
  // Interrupted": a server that gives up on a data connection says so on its
  // control connection.
  int AcceptWatch = -1;
  // When set, input on this socket ends SendFile: in the middle of the file
  // with "Sending Interrupted", while the peer has still to acknowledge the
  // end, by ending that wait. A server that fails an upload says so on its
  // control connection, and there is nothing more to wait for.
  int SendWatch = -1;

  virtual int Accept();
  virtual void Connect();
  virtual void Disconnect();
  virtual std::string Transaction(const std::string& command);
  virtual void Abort();
  void Cancel();

  void CheckConnection();
  void Write(const std::string& text);
  void Writeln(const std::string& text);
  std::string Read(std::uint16_t count);
  std::string ReadLn();
  // Streams the snapshot from its start and returns once the peer has
  // acknowledged all of it. The time limit bounds the server's silence over the
  // whole file: it starts again only once the server has acknowledged
  // kMinimumRate bytes for each second of it, so a server that takes a few bytes
  // now and then cannot hold the upload for ever, while one that works through
  // a large socket buffer is not taken for silent. A reset or an error of the
  // connection fails it at once, whether in the middle of the file or while
  // the end is unacknowledged. Over TLS the close_notify goes out with the
  // last byte: a peer that has it answers at once, where it would otherwise
  // hold back its acknowledgement of the end for its delayed-ACK time.
  void SendFile(const TFileSnapshot& file);
  static constexpr std::uint64_t kMinimumRate = 512;
  // Listens on the local address's host and Port; the socket is made anew for
  // the address's family when it has another.
  void Listen(const TSocketAddress& localAddress);
  bool DataAvailable();
  void ClearInput();
  void RequestCloseSocket();
  // Closes the connection with a reset instead of a normal end, so that the peer
  // sees a failure and not a complete transfer; a fresh socket replaces it.
  void ResetConnection();
  // Makes the connection a TLS one: the handshake, bounded by TimeOut and
  // Cancel, and the check of the server's certificate (ETlsError). From then
  // on everything sent and received goes through it. A server that speaks
  // plain text where TLS is due, in the handshake or after it, gives up and
  // says why: ReadLn and the handshake fail with its line (PlainText,
  // Handshake) and the connection is closed, so nothing more goes out in
  // plain text.
  void StartTls(std::shared_ptr<TTlsContext> context, SSL_SESSION* resume = nullptr);
  // Ends the TLS of the connection in order: close_notify, then what the peer
  // still sends up to its own close_notify is read, at most kTlsEndMs long. A
  // socket closed with unread input (a TLS 1.3 session ticket) is reset by the
  // system, and the peer may then lose the end of the data.
  void EndTls();
  static constexpr int kTlsEndMs = 2000;
  // The TLS of the connection, if it has one.
  const TTlsChannel* SecureChannel() const { return FTls.get(); }
  // The address of the connected peer, if any.
  std::optional<TSocketAddress> PeerAddress() const;
  // The socket's own address (with its port), once connected or listening.
  std::optional<TSocketAddress> LocalAddress() const;
  void CheckSocketError(std::uint16_t expected, std::string& text);
  void LookupErrorMessage(std::uint16_t error, std::string& text);

  // True while connected; a peer that has closed and left nothing unread is noticed
  // here, and the socket is then closed and replaced as on a disconnect.
  bool Connected();
  int Socket() const { return FSocket; }
  // Installs an accepted socket; the previous one is closed.
  void SetSocket(int socket);
  std::int16_t ReplyCode() const { return FReplyCode; }
  std::uint64_t BytesSent() const { return FBytesSent; }
  // The size of the file of the latest upload.
  std::uint64_t BytesTotal() const { return FBytesTotal; }
  std::uint16_t LastError() const { return FLastError; }
  bool TimedOut() const { return FTimedOut; }
  bool Canceled() const { return FCanceled; }

 protected:
  // While alive, TimeOut is at most bound milliseconds, also when it was 0 (no
  // limit); the old value comes back when it goes.
  class TTimeOutBound {
   public:
    TTimeOutBound(TSockSession& session, int bound) : FSession(session), FSaved(session.TimeOut) {
      session.TimeOut = FSaved > 0 ? std::min(FSaved, bound) : bound;
    }
    ~TTimeOutBound() { FSession.TimeOut = FSaved; }
    TTimeOutBound(const TTimeOutBound&) = delete;
    TTimeOutBound& operator=(const TTimeOutBound&) = delete;

   private:
    TSockSession& FSession;
    const int FSaved;
  };

  void TimerOn();
  void TimerOff();
  void TimerTriggered();
  // Sets ReplyCode from the leading digits of a reply line.
  void ParseReplyCode(const std::string& line);
  void ResetReplyCode() { FReplyCode = 0; }
  void SetCanceled(bool value) { FCanceled = value; }
  void SetBytesTotal(std::uint64_t size) { FBytesTotal = size; }

 private:
  enum class TWait { Ready, TimedOut, Canceled, Watched };

  // A fresh socket of the family.
  void MakeSocket(int family);
  // The socket of a session is made for IPv4; before a connect or a listen it
  // is made anew for an address of the other family.
  void UseFamily(int family);
  void CloseSocketHandle();
  void ResolveHost(const std::string& name);
  void SendBuffer(const char* data, std::size_t length);
  // Ends a send: the time-out or the cancel that stopped it is raised.
  void EndSend();
  // Polls until the socket shows one of events, the timer fires or Cancel comes,
  // or, with watch set, that socket has input. onSlice runs between the polls.
  TWait WaitSocket(short events, int watch = -1, const std::function<void()>& onSlice = {});
  // One send or receive without waiting, in TLS when the connection has it:
  // bytes moved, 0 when the peer has closed, -1 when it must wait for want,
  // -2 on a system error (errno).
  long SendSome(const char* data, std::size_t length, short& want);
  long ReceiveSome(char* data, std::size_t length, bool peek, short& want);
  // Closes a connection whose peer is gone.
  void DropConnection();
  // The peer left TLS with a line in plain text that begins with start: the
  // line, read to its end as far as the time limit allows; the connection is
  // closed.
  std::string PlainTextLine(const std::string& start);
  // The error the socket holds (SO_ERROR, which reading clears), 0 for none.
  int PendingError() const;
  // Bytes sent that the peer has not acknowledged yet.
  std::uint64_t Unacknowledged() const;
  // Polls until the peer has acknowledged everything sent, the timer fires,
  // Cancel comes or SendWatch has input; an error of the connection (a reset)
  // raises. onSlice runs between the polls.
  TWait WaitAcknowledged(const std::function<void()>& onSlice);
  // Sleeps a slice while waiting for something that is not the socket.
  TWait WaitSlice();
  void CheckTimer();
  void FailWithErrno(int posixError);

  int FSocket = -1;
  std::unique_ptr<TTlsChannel> FTls;
  bool FConnected = false;
  bool FListening = false;
  bool FDestroying = false;
  std::atomic<bool> FCanceled{false};
  bool FTimedOut = false;
  std::optional<std::chrono::steady_clock::time_point> FDeadline;
  std::uint16_t FLastError = 0;
  std::vector<char> FLineBuffer;
  std::uint64_t FBytesSent = 0;
  std::uint64_t FBytesTotal = 0;
  int FFamily = AF_INET;
  std::optional<TSocketAddress> FRemoteAddress;
  std::int16_t FReplyCode = 0;
};
