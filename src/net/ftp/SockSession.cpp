/*
 * Provides a nonblocking TCP session, optionally over TLS, used for both the FTP control
 * connection and its data connection. Each blocking step (connect, accept, send, reading a line,
 * the TLS handshake) loops over nonblocking calls and WaitSocket. WaitSocket polls in short
 * slices, so a cancel flag set from another thread, a deadline armed by TimerOn, or input on a
 * watched descriptor can end the wait. SendSome and ReceiveSome return a byte count, -1 for "wait
 * for the events in want", or -2 for a hard error, going either straight to the socket or through
 * FTls. Unless the session is being destroyed, RequestCloseSocket makes a fresh socket of the same
 * family at once, ready for the next Connect or Listen.
 */
#include "net/ftp/SockSession.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/Cp1251.h"

namespace {

constexpr std::size_t kBufferSize = 65536;
// A file goes out in large reads and sends: on loopback a 64 KB chunk made
// fourteen times the system calls for the same throughput.
constexpr std::size_t kFileChunk = 1 << 20;
// Short enough that a cancel from another thread is seen at once, long enough
// that an idle wait costs nothing.
constexpr int kSliceMs = 10;
constexpr auto kLookupSlice = std::chrono::milliseconds(2);

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

// The line buffer holds one byte more than kBufferSize, so Write can end the text with a NUL.
TSockSession::TSockSession() : FLineBuffer(kBufferSize + 1) {
  // The session starts with IPv4; Connect and Listen switch families through UseFamily when the
  // address needs it.
  MakeSocket(AF_INET);
  if (FSocket < 0) throw ESockError(std::string("Cannot make a socket: ") + std::strerror(errno));
}

TSockSession::~TSockSession() {
  // Set first, so that RequestCloseSocket neither calls OnDisconnect nor makes a new socket.
  FDestroying = true;
  Cancel();
  RequestCloseSocket();
}

void TSockSession::MakeSocket(int family) {
  FFamily = family;
  // The socket is nonblocking from the start, so connect returns EINPROGRESS and the loops below
  // wait with poll.
  FSocket = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  FListening = false;
}

void TSockSession::UseFamily(int family) {
  // A socket of the same family is kept as it is.
  if (family == FFamily) return;
  CloseSocketHandle();
  MakeSocket(family);
}

void TSockSession::CloseSocketHandle() {
  // The TLS channel was made on this descriptor, so it is dropped before the descriptor closes.
  FTls.reset();
  if (FSocket >= 0) ::close(FSocket);
  FSocket = -1;
}

long TSockSession::SendSome(const char* data, std::size_t length, short& want) {
  if (FTls) return FTls->Send(data, length, want);
  // MSG_NOSIGNAL makes a peer that has closed give EPIPE instead of SIGPIPE, which would end the
  // process.
  const auto n = ::send(FSocket, data, length, MSG_NOSIGNAL);
  if (n >= 0) return n;
  // EINTR is handled like would-block: the caller polls and tries again.
  if (!WouldBlock(errno) && errno != EINTR) return -2;
  want = POLLOUT;
  return -1;
}

long TSockSession::ReceiveSome(char* data, std::size_t length, bool peek, short& want) {
  if (FTls) return FTls->Receive(data, length, peek, want);
  // Peeking leaves the bytes in the socket; ReadLn relies on that.
  const auto n = ::recv(FSocket, data, length, (peek ? MSG_PEEK : 0) | MSG_DONTWAIT);
  if (n >= 0) return n;
  if (!WouldBlock(errno) && errno != EINTR) return -2;
  want = POLLIN;
  return -1;
}

void TSockSession::StartTls(std::shared_ptr<TTlsContext> context, SSL_SESSION* resume) {
  FTls = std::make_unique<TTlsChannel>(std::move(context), FSocket, resume);
  // One deadline covers the whole handshake, not each round of it.
  TimerOn();
  try {
    short want = 0;
    while (!FTls->Handshake(want)) {
      const TWait wait = WaitSocket(want);
      if (wait == TWait::TimedOut) {
        // TimerTriggered set the cancel flag through Abort; clearing it keeps the next step of the
        // session from seeing a stale cancel.
        FCanceled = false;
        throw ESockError("TLS handshake timed out");
      }
      if (wait != TWait::Ready) throw EAbortError("TLS handshake aborted");
    }
  } catch (const ETlsError& error) {
    TimerOff();
    // Only a PlainText failure, where the peer answered in plain text, gets the rest of its line
    // read; any other failure drops the channel and goes up as it is.
    if (error.Failure() != TTlsFailure::PlainText) {
      FTls.reset();
      throw;
    }
    // A server that answers the handshake in plain text says why it speaks no TLS.
    throw ETlsError(TTlsFailure::Handshake, PlainTextLine(error.what()));
  } catch (...) {
    TimerOff();
    FTls.reset();
    throw;
  }
  TimerOff();
}

std::string TSockSession::PlainTextLine(const std::string& start) {
  // The channel is dropped first, so ReadLn reads the rest of the plain line straight from the
  // socket.
  FTls.reset();
  std::string rest;
  try {
    rest = ReadLn();
  } catch (const ESockError&) {
    // The start is all there is to tell.
  }
  DropConnection();
  return Cp1251ToUtf8(start) + rest;
}

void TSockSession::EndTls() {
  if (!FTls) return;
  // Sends close_notify, then reads until the peer answers with its own close, closes the
  // connection or fails, within kTlsEndMs.
  FTls->Shutdown();
  const TTimeOutBound bound(*this, kTlsEndMs);
  TimerOn();
  char scratch[4096];
  for (;;) {
    short want = POLLIN;
    long n = -2;
    try {
      n = FTls->Receive(scratch, sizeof scratch, false, want);
    } catch (const ESockError&) {
      // Whatever broke, the data has been sent; the close goes on.
    }
    // 0 is the peer's close and -2 a hard error; an exception leaves n at -2, so it ends the loop
    // too.
    if (n == 0 || n == -2) break;
    if (n < 0 && WaitSocket(want) != TWait::Ready) break;
  }
  TimerOff();
  // A slow or missing answer to close_notify is not a failure: the flags are cleared so the close
  // that follows goes ahead.
  FTimedOut = false;
  FCanceled = false;
}

void TSockSession::DropConnection() {
  // The peer is gone: there is nobody to say goodbye to over TLS.
  FTls.reset();
  RequestCloseSocket();
}

void TSockSession::Cancel() { FCanceled = true; }

// Only sets the flag; a running wait sees it within one slice.
void TSockSession::Abort() { Cancel(); }

void TSockSession::TimerOn() {
  FTimedOut = false;
  // TimeOut is in milliseconds; zero or less runs without a deadline.
  if (TimeOut > 0) {
    FDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeOut);
  } else {
    FDeadline.reset();
  }
}

void TSockSession::TimerOff() { FDeadline.reset(); }

void TSockSession::TimerTriggered() {
  TimerOff();
  FTimedOut = true;
  Abort();
}

void TSockSession::CheckTimer() {
  // Checked between slices; WaitSocket shortens its last slice to the time left.
  if (FDeadline && std::chrono::steady_clock::now() >= *FDeadline) TimerTriggered();
}

TSockSession::TWait TSockSession::WaitSocket(short events, int watch,
                                             const std::function<void()>& onSlice) {
  for (;;) {
    // onSlice runs before the checks, so it can restart the timer, as SendFile's progress note
    // does, before the deadline is judged.
    if (onSlice) onSlice();
    if (FCanceled) return TWait::Canceled;
    CheckTimer();
    if (FTimedOut) return TWait::TimedOut;
    int slice = kSliceMs;
    if (FDeadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *FDeadline - std::chrono::steady_clock::now());
      // The +1 rounds up: with 4 ms left the slice is 5 ms, so the poll does not end just short of
      // the deadline and spin. A deadline already past gives 0, and the next pass fires the timer.
      slice = static_cast<int>(std::clamp<long long>(left.count() + 1, 0, kSliceMs));
    }
    // With watch < 0 only the first entry is polled.
    pollfd entries[2] = {{FSocket, events, 0}, {watch, POLLIN, 0}};
    const int ready = ::poll(entries, watch >= 0 ? 2 : 1, slice);
    // When the socket and the watch fire in the same poll, the socket wins.
    if (ready > 0 && entries[0].revents != 0) return TWait::Ready;
    if (ready > 0) return TWait::Watched;
    // Other poll errors go to FailWithErrno, which throws for a mapped socket error.
    if (ready < 0 && errno != EINTR) FailWithErrno(errno);
  }
}

TSockSession::TWait TSockSession::WaitSlice() {
  // A lookup thread gives no descriptor to poll, so this sleeps in fixed 2 ms steps.
  std::this_thread::sleep_for(kLookupSlice);
  if (FCanceled) return TWait::Canceled;
  CheckTimer();
  if (FTimedOut) return TWait::TimedOut;
  return TWait::Ready;
}

void TSockSession::FailWithErrno(int posixError) {
  // errno is set for CheckSocketError to read. Passing kErrWouldBlock as the expected number keeps
  // a would-block from throwing.
  errno = posixError;
  std::string text;
  CheckSocketError(kErrWouldBlock, text);
}

void TSockSession::CheckSocketError(std::uint16_t expected, std::string& text) {
  const std::uint16_t error = SockErrorNumber(errno);
  FLastError = error;
  text.clear();
  // FLastError is recorded in every case, but only numbers above 10000 other than expected lead to
  // OnError and an exception.
  if (error == expected || error <= 10000) return;
  LookupErrorMessage(error, text);
  if (OnError) OnError(this, error, text);
  throw ESockError(text);
}

void TSockSession::LookupErrorMessage(std::uint16_t error, std::string& text) {
  text = SockErrorText(error);
}

void TSockSession::ResolveHost(const std::string& name) {
  // A numeric address needs neither a lookup nor a thread.
  FRemoteAddress = TSocketAddress::Parse(name);
  if (FRemoteAddress) return;
  TimerOn();
  THostLookup lookup(Resolver, name);
  // Waits in 2 ms slices until the lookup is done, a cancel comes or the deadline passes; a lookup
  // given up on keeps running on its own thread.
  while (!lookup.Done() && WaitSlice() == TWait::Ready) {
  }
  TimerOff();
  if (FTimedOut) throw ESockError("Host Lookup Timed Out");
  if (FCanceled) throw ESockError("Host Lookup Canceled");
  FRemoteAddress = lookup.Result();
  if (!FRemoteAddress) throw ESockError("Host Lookup Failed");
}

void TSockSession::Connect() {
  // A cancel left over from before must not end this connect at once.
  FCanceled = false;
  if (FConnected) throw ESockError("Already connected");
  // Host may carry its own port, as in "name:2121", which then overrides Port.
  const THostPort target = SplitHostPort(Host, Port);
  try {
    ResolveHost(target.Name);
  } catch (const ESockError& error) {
    const std::string text = error.what();
    // Other lookup failures fall through with FRemoteAddress empty, so they lead to OnInvalidHost
    // and "Null Remote Address" below.
    if (text == "Host Lookup Timed Out" || text == "Host Lookup Canceled") throw;
  }
  // 0.0.0.0 and :: name no peer: connecting to them would reach this machine.
  if (!FRemoteAddress || FRemoteAddress->Unspecified()) {
    if (OnInvalidHost) OnInvalidHost();
    throw ESockError("Null Remote Address");
  }
  if (target.Port < 0 || target.Port > 65535) throw ESockError(SockErrorText(10022));

  TSocketAddress address = *FRemoteAddress;
  address.SetPort(target.Port);
  // May replace the socket with one of the address's family, such as IPv6 for "[::1]:21".
  UseFamily(address.Family());
  bool failed = false;
  TimerOn();
  if (::connect(FSocket, address.Data(), address.Length()) != 0) {
    // EINPROGRESS is normal for a nonblocking socket; the outcome is read from SO_ERROR once the
    // socket turns writable.
    if (errno != EINPROGRESS && errno != EINTR) {
      FLastError = SockErrorNumber(errno);
      failed = true;
    } else if (WaitSocket(POLLOUT) == TWait::Ready) {
      const int error = PendingError();
      FLastError = SockErrorNumber(error);
      failed = error != 0;
    }
  }
  TimerOff();
  if (FTimedOut || FCanceled || failed) {
    // A socket whose connect went wrong cannot be connected again: take a new one.
    CloseSocketHandle();
    MakeSocket(FFamily);
    if (OnConnectionFailed) OnConnectionFailed(this);
    if (FTimedOut) throw ESockError("Connection Timed out");
    if (FCanceled) throw ESockError("Connection Canceled");
    throw ESockError("Connection Failed");
  }
  FConnected = true;
  if (OnConnect) OnConnect(this);
}

void TSockSession::Disconnect() { RequestCloseSocket(); }

void TSockSession::CheckConnection() {
  if (!Connected()) throw std::runtime_error("Not Connected");
}

bool TSockSession::Connected() {
  // A listening or unconnected session answers from the flag alone.
  if (FConnected && !FListening && FSocket >= 0) {
    pollfd entry{FSocket, POLLIN | POLLRDHUP, 0};
    // The zero-timeout poll peeks only on hangup or error events; plain readable input does not
    // count against the connection.
    if (::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
      char byte = 0;
      short want = 0;
      long n = -2;
      try {
        n = ReceiveSome(&byte, 1, true, want);
      } catch (const ESockError&) {
        // A broken TLS connection is as gone as a closed one.
      }
      // A peek of 0 bytes means the peer has closed; closing here makes the session report false
      // and calls OnDisconnect.
      if (n == 0 || n == -2) DropConnection();
    }
  }
  return FConnected;
}

void TSockSession::SetSocket(int socket) {
  CloseSocketHandle();
  FSocket = socket;
  FListening = false;
  // Takes over a socket handed in by Accept; a negative value leaves the session unconnected.
  FConnected = socket >= 0;
}

void TSockSession::SendBuffer(const char* data, std::size_t length) {
  TimerOn();
  std::size_t sent = 0;
  // A cancel between pieces ends the send; EndSend turns the flags into exceptions.
  while (sent < length && !FCanceled) {
    short want = POLLOUT;
    const long n = SendSome(data + sent, length - sent, want);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (n == -1) {
      if (WaitSocket(want) != TWait::Ready) break;
    } else {
      // errno is saved at once, before other calls can change it.
      const int error = errno;
      TimerOff();
      FailWithErrno(error);
    }
  }
  EndSend();
}

void TSockSession::EndSend() {
  TimerOff();
  if (FTimedOut) {
    // A timeout also set FCanceled through Abort, so both are cleared. The timeout is checked
    // first, so it is reported as a timeout and not as an abort.
    FCanceled = false;
    throw ESockError("Socket send timed out");
  }
  if (FCanceled) {
    FCanceled = false;
    throw EAbortError("Socket send aborted");
  }
}

void TSockSession::Write(const std::string& text) {
  // Text is UTF-8 inside the program and Cp1251 on the wire.
  std::string bytes = Utf8ToCp1251(text);
  // The line goes out up to its first NUL, and at most one buffer of it.
  bytes = bytes.substr(0, std::min(bytes.find('\0'), kBufferSize - 1));
  std::memcpy(FLineBuffer.data(), bytes.data(), bytes.size());
  FLineBuffer[bytes.size()] = '\0';
  SendBuffer(FLineBuffer.data(), bytes.size());
}

void TSockSession::Writeln(const std::string& text) { Write(text + "\r\n"); }

std::string TSockSession::Read(std::uint16_t count) {
  // With count 0 the method returns whatever is waiting, up to kBufferSize bytes, without waiting;
  // it returns empty when nothing is there.
  if (count == 0) {
    short want = 0;
    const long n = ReceiveSome(FLineBuffer.data(), kBufferSize, false, want);
    if (n == -2) FailWithErrno(errno);
    if (n < 0) return {};
    return std::string(FLineBuffer.data(), static_cast<std::size_t>(n));
  }
  std::string result;
  TimerOn();
  while (result.size() < count && !FCanceled) {
    short want = POLLIN;
    // Only what is still missing is asked for, so bytes beyond count stay in the socket.
    const long n = ReceiveSome(FLineBuffer.data(), count - result.size(), false, want);
    // The peer closed: any partial data is dropped and the result is empty.
    if (n == 0) {
      TimerOff();
      return {};
    }
    if (n > 0) {
      result.append(FLineBuffer.data(), static_cast<std::size_t>(n));
    } else if (n == -1) {
      if (WaitSocket(want) != TWait::Ready) break;
    } else {
      const int error = errno;
      TimerOff();
      FailWithErrno(error);
    }
  }
  TimerOff();
  if (result.size() == count) return result;
  FCanceled = false;
  if (FTimedOut) throw ESockError("Socket read timed out");
  throw EAbortError("Socket send aborted");
}

std::string TSockSession::ReadLn() {
  TimerOn();
  char* buffer = FLineBuffer.data();
  std::size_t held = 0;
  while (!FCanceled) {
    // A line that fills all 65536 bytes of the buffer without a line feed is refused.
    if (held == kBufferSize) {
      TimerOff();
      throw ESockError("Reply line too long");
    }
    short want = POLLIN;
    long n = 0;
    try {
      // Peeks so the bytes stay in the socket until the line feed is found.
      n = ReceiveSome(buffer + held, kBufferSize - held, true, want);
    } catch (const ETlsError& error) {
      TimerOff();
      if (error.Failure() != TTlsFailure::PlainText) throw;
      throw ETlsError(TTlsFailure::PlainText, PlainTextLine(error.what()));
    }
    if (n == 0) {
      TimerOff();
      return {};
    }
    if (n < 0) {
      const int error = errno;
      if (n == -1) {
        if (WaitSocket(want) != TWait::Ready) break;
        continue;
      }
      FLastError = SockErrorNumber(error);
      TimerOff();
      // "Not connected" reads as an empty line, as a peer close does.
      if (FLastError == kErrNotConnected) return {};
      FailWithErrno(error);
      return {};
    }
    char* end = buffer + held + n;
    char* feed = std::find(buffer + held, end, '\n');
    // Take only up to the line feed, so the next line stays in the socket;
    // without one, take what came and wait for more.
    const std::size_t take = feed == end ? static_cast<std::size_t>(n)
                                         : static_cast<std::size_t>(feed - buffer) + 1 - held;
    const long got = ReceiveSome(buffer + held, take, false, want);
    if (got > 0) held += static_cast<std::size_t>(got);
    // When got falls short of take, the loop peeks again from held.
    if (feed != end && got == static_cast<long>(take)) {
      TimerOff();
      // The returned line keeps its CR LF.
      return Cp1251ToUtf8(std::string_view(buffer, held));
    }
  }
  TimerOff();
  FCanceled = false;
  if (FTimedOut) throw ESockError("Socket readln timed out");
  throw EAbortError("Socket readln aborted");
}

std::string TSockSession::Transaction(const std::string& command) {
  // Cleared first, so a reply without leading digits leaves 0 instead of an earlier reply's code.
  FReplyCode = 0;
  Writeln(command);
  // Reads one line only; the continuation lines of a multi-line reply stay unread.
  const std::string reply = ReadLn();
  if (!reply.empty()) {
    ParseReplyCode(reply);
  }
  return reply;
}

void TSockSession::ParseReplyCode(const std::string& line) {
  std::size_t digits = 0;
  // At most ten digits, so stoll cannot overflow.
  while (digits < line.size() && digits < 10 && line[digits] >= '0' && line[digits] <= '9') {
    ++digits;
  }
  if (digits == 0) return;
  const long long value = std::stoll(line.substr(0, digits));
  // A number that is no reply code leaves the code unset.
  FReplyCode = value <= 32767 ? static_cast<std::int16_t>(value) : 0;
}

std::uint64_t TSockSession::Unacknowledged() const {
  int queued = 0;
  // SIOCOUTQ gives the bytes in the send queue not yet acknowledged by the peer (Linux); any
  // failure counts as 0.
  if (FSocket < 0 || ::ioctl(FSocket, SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<std::uint64_t>(queued);
}

void TSockSession::SendFile(const TFileSnapshot& file) {
  std::vector<char> chunk(kFileChunk);
  char* buffer = chunk.data();
  // The progress step is kMinimumRate times TimeOut in whole seconds, at least one: TimeOut 30000
  // gives 30 * kMinimumRate bytes.
  const std::uint64_t progressStep =
      kMinimumRate * static_cast<std::uint64_t>(std::max(1, TimeOut / 1000));
  std::uint64_t sentOfFile = 0;
  std::uint64_t acknowledgedAtRestart = 0;
  const auto noteProgress = [&] {
    // Acknowledged means sent minus still queued; the min keeps the subtraction from wrapping when
    // the queue reports more than this file has sent.
    const std::uint64_t acknowledged = sentOfFile - std::min(sentOfFile, Unacknowledged());
    // With a deadline on, each further progressStep of acknowledged bytes restarts it, so a slow
    // but moving transfer goes on while one that stalls for TimeOut ends.
    if (FDeadline && acknowledged >= acknowledgedAtRestart + progressStep) {
      TimerOn();
      acknowledgedAtRestart = acknowledged;
    }
  };
  TimerOn();
  off_t offset = 0;
  bool stopped = false;
  while (!stopped && !FCanceled) {
    // Reads at an explicit offset, so the descriptor's own position is neither used nor moved.
    const ssize_t length = ::pread(file.Descriptor(), buffer, chunk.size(), offset);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0) {
      TimerOff();
      throw std::runtime_error("Read error in file \"" + file.Path() + "\"");
    }
    if (length == 0) break;
    offset += length;
    std::size_t sent = 0;
    while (sent < static_cast<std::size_t>(length) && !FCanceled) {
      short want = POLLOUT;
      const long n = SendSome(buffer + sent, static_cast<std::size_t>(length) - sent, want);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        sentOfFile += static_cast<std::uint64_t>(n);
        FBytesSent += static_cast<std::uint64_t>(n);
      } else if (n == 0) {
        break;
      } else if (n == -1) {
        const TWait wait = WaitSocket(want, SendWatch, noteProgress);
        // The upload sets SendWatch to the control socket, so input there means the server spoke
        // during the send.
        if (wait == TWait::Watched) {
          TimerOff();
          throw ESockError("Sending Interrupted");
        }
        if (wait != TWait::Ready) {
          // Ends on a cancel or timeout; EndSend reports which.
          stopped = true;
          break;
        }
      } else {
        const int error = errno;
        TimerOff();
        FailWithErrno(error);
      }
    }
  }
  if (!stopped && !FCanceled) {
    // close_notify goes out after the last data, so its acknowledgement is waited for too.
    if (FTls) FTls->Shutdown();
    // What the system has taken is not yet what the server has: the wait for
    // it is part of the transfer, not of the wait for the server's reply.
    WaitAcknowledged(noteProgress);
  }
  EndSend();
}

int TSockSession::PendingError() const {
  int error = 0;
  socklen_t length = sizeof error;
  ::getsockopt(FSocket, SOL_SOCKET, SO_ERROR, &error, &length);
  // SO_ERROR yields the pending error and clears it; error stays 0 if getsockopt fails.
  return error;
}

TSockSession::TWait TSockSession::WaitAcknowledged(const std::function<void()>& onSlice) {
  // No event tells of an acknowledgement: short slices, as for a lookup. But
  // what the peer sends carries one, as its answer to a close_notify does:
  // its first input ends a slice at once (input left unread would end every
  // slice at once).
  short events = POLLIN;
  for (;;) {
    onSlice();
    // The wait is Ready only once the send queue is empty.
    if (Unacknowledged() == 0) return TWait::Ready;
    if (FCanceled) return TWait::Canceled;
    CheckTimer();
    if (FTimedOut) return TWait::TimedOut;
    pollfd entries[2] = {{FSocket, events, 0}, {SendWatch, POLLIN, 0}};
    const int ready =
        ::poll(entries, SendWatch >= 0 ? 2 : 1, static_cast<int>(kLookupSlice.count()));
    if (ready < 0 && errno != EINTR) FailWithErrno(errno);
    // After the first input, POLLIN is dropped so that unread input does not end every slice at
    // once; poll still reports hangups and errors.
    if ((entries[0].revents & POLLIN) != 0) events = 0;
    // Any event besides POLLIN ends the wait with an error; ECONNRESET stands in when no error is
    // pending.
    if (ready > 0 && (entries[0].revents & ~POLLIN) != 0) {
      // After a reset the unacknowledged bytes stay counted for good.
      const int error = PendingError();
      TimerOff();
      FailWithErrno(error != 0 ? error : ECONNRESET);
    }
    if (ready > 0 && entries[1].revents != 0) return TWait::Watched;
  }
}

void TSockSession::Listen(const TSocketAddress& localAddress) {
  // Port 0 lets the system pick one, which the caller reads back with LocalAddress.
  if (Port < 0 || Port > 65535) throw ESockError(SockErrorText(10022));
  TSocketAddress address = localAddress;
  address.SetPort(Port);
  UseFamily(address.Family());
  // A backlog of one: a single data connection is expected.
  if (::bind(FSocket, address.Data(), address.Length()) != 0 || ::listen(FSocket, 1) != 0) {
    FailWithErrno(errno);
  }
  FListening = true;
}

int TSockSession::Accept() {
  TimerOn();
  int accepted = -1;
  sockaddr_storage peer{};
  std::optional<TSocketAddress> peerAddress;
  while (accepted < 0) {
    const TWait wait = WaitSocket(POLLIN, AcceptWatch);
    if (wait != TWait::Ready) {
      TimerOff();
      if (wait == TWait::TimedOut) {
        FCanceled = false;
        throw ESockError("Accepting Timed Out");
      }
      if (wait == TWait::Watched) throw ESockError("Accepting Interrupted");
      throw ESockError("Accepting Canceled");
    }
    socklen_t length = sizeof peer;
    accepted = ::accept4(FSocket, reinterpret_cast<sockaddr*>(&peer), &length,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Would-block, EINTR and ECONNABORTED only send the loop back to waiting.
    if (accepted < 0 && !WouldBlock(errno) && errno != EINTR && errno != ECONNABORTED) {
      FLastError = SockErrorNumber(errno);
      TimerOff();
      throw ESockError("Error creating Data Connection");
    }
    if (accepted < 0) continue;
    peerAddress = TSocketAddress::From(reinterpret_cast<const sockaddr*>(&peer), length);
    // A connection from a host other than AcceptFrom is closed and the wait goes on under the same
    // deadline.
    if (AcceptFrom && !(peerAddress && peerAddress->SameHost(*AcceptFrom))) {
      ::close(accepted);
      accepted = -1;
    }
  }
  TimerOff();
  FRemoteAddress = peerAddress;
  // A cancel that arrives after the last wait still wins: the accepted socket is closed.
  if (FCanceled) {
    ::close(accepted);
    FCanceled = false;
    throw EAbortError("Socket send aborted");
  }
  return accepted;
}

bool TSockSession::DataAvailable() {
  short want = 0;
  try {
    // Peeks one byte without waiting; an exception counts as nothing available.
    return ReceiveSome(FLineBuffer.data(), 1, true, want) >= 1;
  } catch (const ESockError&) {
    return false;
  }
}

void TSockSession::ClearInput() {
  // One nonblocking read of up to kBufferSize bytes; anything more stays queued.
  std::vector<char> scratch(kBufferSize);
  ::recv(FSocket, scratch.data(), scratch.size(), MSG_DONTWAIT);
}

void TSockSession::RequestCloseSocket() {
  // Cleared first, so the session reports unconnected even when there is no socket.
  FConnected = false;
  if (FSocket < 0) return;
  // Over TLS only close_notify tells the peer that everything has arrived.
  if (FTls) FTls->Shutdown();
  CloseSocketHandle();
  if (FDestroying) return;
  if (OnDisconnect) OnDisconnect(this);
  MakeSocket(FFamily);
}

void TSockSession::ResetConnection() {
  // No close_notify: the peer must not take what came for a whole file.
  FTls.reset();
  if (FSocket >= 0) {
    // Linger on with a zero time makes close send a reset instead of a FIN and drop unsent data.
    const linger reset{1, 0};
    ::setsockopt(FSocket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  RequestCloseSocket();
}

std::optional<TSocketAddress> TSockSession::PeerAddress() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // Empty when there is no socket or it has no peer.
  if (FSocket < 0 || ::getpeername(FSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return std::nullopt;
  }
  return TSocketAddress::From(reinterpret_cast<const sockaddr*>(&address), length);
}

std::optional<TSocketAddress> TSockSession::LocalAddress() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (FSocket < 0 || ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return std::nullopt;
  }
  return TSocketAddress::From(reinterpret_cast<const sockaddr*>(&address), length);
}
