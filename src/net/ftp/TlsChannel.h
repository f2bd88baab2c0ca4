#pragma once

#include <memory>
#include <string>

#include "net/ftp/SockErrors.h"

// TLS for the FTP client, over OpenSSL: a well-kept library that every Debian
// machine has, whose non-blocking interface fits the client's polling waits.
// TLS 1.2 is the oldest version spoken.

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_session_st SSL_SESSION;

// How the server's certificate is trusted: a pinned SHA-256 fingerprint when
// set (a station's self-signed server; no other check); else the CA file when
// set, else the system's CA store, each with the host name checked.
struct TTlsPolicy {
  std::string HostName;  // name or dotted address the certificate must be for
  std::string CAFile;
  std::string Fingerprint;  // hex, with or without colons, any case
};

// Why a TLS connection was not made, or failed once made (the last two).
enum class TTlsFailure {
  Refused,              // the server refused AUTH TLS
  Handshake,            // the server broke off or spoke no TLS
  Expired,              // the certificate is out of its validity period
  WrongHost,            // the certificate is for another host
  UnknownIssuer,        // no trusted authority vouches for it
  FingerprintMismatch,  // not the pinned certificate
  Untrusted,            // refused for another reason, named in the message
  // The server spoke plain text where a record was due, as a server does that
  // gives up and says why; the message is its reply line. (In the handshake
  // this is a Handshake failure, with the reply line as its message.)
  PlainText,
  // The TLS of a connection made failed; the message is the library's reason.
  Broken,
};

class ETlsError : public ESockError {
 public:
  ETlsError(TTlsFailure failure, const std::string& message)
      : ESockError(message), FFailure(failure) {}
  TTlsFailure Failure() const { return FFailure; }

 private:
  TTlsFailure FFailure;
};

// The client's TLS settings, shared by the control connection and the data
// connections of one log-in, so that these can resume its session.
class TTlsContext {
 public:
  explicit TTlsContext(TTlsPolicy policy);
  ~TTlsContext();
  TTlsContext(const TTlsContext&) = delete;
  TTlsContext& operator=(const TTlsContext&) = delete;

  SSL_CTX* Handle() const { return FContext; }
  const TTlsPolicy& Policy() const { return FPolicy; }

 private:
  TTlsPolicy FPolicy;
  SSL_CTX* FContext = nullptr;
};

// One TLS client connection over a connected non-blocking socket. Every call
// makes what progress it can without blocking; a call that must wait says for
// which socket event (POLLIN or POLLOUT) in want. Where a record is due and an
// FTP reply in plain text comes instead, the call fails with PlainText and the
// reply's first bytes; the rest of the line is left in the socket for the
// caller to read. No TLS record begins with a digit, so the two cannot be
// taken for each other.
class TTlsChannel {
 public:
  // resume: the session of the control connection, for a data connection.
  TTlsChannel(std::shared_ptr<TTlsContext> context, int socket, SSL_SESSION* resume);
  ~TTlsChannel();
  TTlsChannel(const TTlsChannel&) = delete;
  TTlsChannel& operator=(const TTlsChannel&) = delete;

  // True when the handshake is complete and the certificate accepted; false
  // when it must wait. Throws ETlsError when the connection is refused.
  bool Handshake(short& want);
  // Bytes moved (> 0), 0 when the peer has closed, -1 to wait (want set), or
  // throws ETlsError with the library's reason or the plain text (PlainText).
  long Send(const char* data, std::size_t length, short& want);
  long Receive(char* data, std::size_t length, bool peek, short& want);
  // Says that nothing more will be sent (close_notify), as far as that can be
  // done at once.
  void Shutdown();
  // The session to resume on a data connection (owned by the channel).
  SSL_SESSION* Session() const;

 private:
  long Result(int result, short& want);
  void Verify();
  // Keeps the last bytes the library read from the socket: when it fails on
  // what should have been a record header, they are that header.
  void NoteRead(const char* data, std::size_t length);
  // The start of an FTP reply in plain text, when that is what the failed
  // record header holds; empty otherwise.
  std::string PlainTextStart() const;

  std::shared_ptr<TTlsContext> FContext;
  SSL* FSsl = nullptr;
  std::string FLastRead;  // at most a record header's length
};
