/*
 * Sets up OpenSSL client TLS over a socket that is already connected. TTlsContext turns a policy
 * into a shared library context: either a pinned certificate fingerprint, with chain verification
 * switched off, or verification against CA certificates. TTlsChannel ties an SSL object to the
 * socket, sets the name or address to check, and taps the read BIO so the last bytes received stay
 * available. Handshake, Send and Receive never wait: through want they name the poll event to wait
 * for, and the caller calls again. When TLS fails, the kept bytes let the error carry the server's
 * plain-text reply if that is what came back.
 */
#include "net/ftp/TlsChannel.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <mutex>

#include "net/ftp/FTPText.h"
#include "net/ftp/HostLookup.h"

namespace {

// Takes the oldest entry of this thread's error queue. Callers clear the queue before each library
// call, so the entry belongs to that call. An empty queue is reported as a closed connection.
std::string LibraryError() {
  const unsigned long code = ERR_get_error();
  if (code == 0) return "connection closed";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// The library writes to sockets with write(): a peer that has gone would
// otherwise end the program with SIGPIPE instead of failing the call.
void IgnoreBrokenPipes() {
  // This runs once per process, when the first context is made.
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Strips colons and spaces and upper-cases the rest, so "ab:cd ef" and "ABCDEF" compare equal.
std::string NormalizedFingerprint(const std::string& text) {
  std::string hex;
  for (const char c : text) {
    if (c == ':' || c == ' ') continue;
    hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return hex;
}

// A TLS record header: type, version, length.
constexpr std::size_t kRecordHeader = 5;

// Sorts a certificate verification code into the failure kinds callers act on; any code not listed
// counts as Untrusted.
ETlsError VerifyFailure(long result) {
  const std::string reason = X509_verify_cert_error_string(result);
  switch (result) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return ETlsError(TTlsFailure::Expired, reason);
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return ETlsError(TTlsFailure::WrongHost, reason);
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      return ETlsError(TTlsFailure::UnknownIssuer, reason);
    default:
      return ETlsError(TTlsFailure::Untrusted, reason);
  }
}

}  // namespace

TTlsContext::TTlsContext(TTlsPolicy policy) : FPolicy(std::move(policy)) {
  IgnoreBrokenPipes();
  FContext = SSL_CTX_new(TLS_client_method());
  if (FContext == nullptr) throw ESockError("TLS: " + LibraryError());
  SSL_CTX_set_min_proto_version(FContext, TLS1_2_VERSION);
  // With a pin, no CA certificates are loaded at all.
  if (!FPolicy.Fingerprint.empty()) {
    // The pinned certificate is checked after the handshake, whoever issued it.
    SSL_CTX_set_verify(FContext, SSL_VERIFY_NONE, nullptr);
    return;
  }
  // An empty CAFile means the system's default CA locations.
  const bool loaded = FPolicy.CAFile.empty() ? SSL_CTX_set_default_verify_paths(FContext) == 1
                                             : SSL_CTX_load_verify_locations(
                                                   FContext, FPolicy.CAFile.c_str(), nullptr) == 1;
  if (!loaded) {
    // The destructor does not run when the constructor throws, so the context is freed here.
    SSL_CTX_free(FContext);
    throw ETlsError(TTlsFailure::Untrusted, "CA certificates not read: " + FPolicy.CAFile);
  }
  SSL_CTX_set_verify(FContext, SSL_VERIFY_PEER, nullptr);
}

TTlsContext::~TTlsContext() { SSL_CTX_free(FContext); }

TTlsChannel::TTlsChannel(std::shared_ptr<TTlsContext> context, int socket, SSL_SESSION* resume)
    : FContext(std::move(context)) {
  FSsl = SSL_new(FContext->Handle());
  if (FSsl == nullptr || SSL_set_fd(FSsl, socket) != 1) {
    SSL_free(FSsl);
    throw ESockError("TLS: " + LibraryError());
  }
  const TTlsPolicy& policy = FContext->Policy();
  // SNI carries names only, so a numeric HostName gets none and is checked as an IP address. A
  // name is checked with SSL_set1_host. When a fingerprint is pinned, no host check is set at all.
  const bool address = TSocketAddress::Parse(policy.HostName).has_value();
  if (!address && !policy.HostName.empty()) {
    SSL_set_tlsext_host_name(FSsl, policy.HostName.c_str());
  }
  if (policy.Fingerprint.empty()) {
    X509_VERIFY_PARAM* parameters = SSL_get0_param(FSsl);
    if (address) {
      X509_VERIFY_PARAM_set1_ip_asc(parameters, policy.HostName.c_str());
    } else {
      SSL_set1_host(FSsl, policy.HostName.c_str());
    }
  }
  if (resume != nullptr) SSL_set_session(FSsl, resume);
  // The socket's reads pass by NoteRead on their way to the library.
  const auto noteReads = [](BIO* bio, int operation, const char* data, std::size_t, int, long,
                            int result, std::size_t* processed) -> long {
    // Runs after each read of the socket returns and passes the library's result through
    // unchanged; only reads that got bytes are recorded.
    if (operation == (BIO_CB_READ | BIO_CB_RETURN) && result > 0 && processed != nullptr) {
      reinterpret_cast<TTlsChannel*>(BIO_get_callback_arg(bio))->NoteRead(data, *processed);
    }
    return result;
  };
  BIO* reads = SSL_get_rbio(FSsl);
  // The channel's address is the callback argument. The SSL object and its BIO are freed in the
  // destructor, so the pointer does not outlive the channel.
  BIO_set_callback_arg(reads, reinterpret_cast<char*>(this));
  BIO_set_callback_ex(reads, noteReads);
}

// Only the last kRecordHeader bytes are kept. When the library reads a record header on its own
// and the server has answered in plain text, say "220 Ready", this holds "220 R". PlainTextStart
// passes that on only when HasReplyCode accepts it.
void TTlsChannel::NoteRead(const char* data, std::size_t length) {
  FLastRead.append(data, length);
  if (FLastRead.size() > kRecordHeader) FLastRead.erase(0, FLastRead.size() - kRecordHeader);
}

std::string TTlsChannel::PlainTextStart() const {
  return HasReplyCode(FLastRead) ? FLastRead : std::string();
}

TTlsChannel::~TTlsChannel() { SSL_free(FSsl); }

// Returns true once the handshake and the pin check are done, and false with want set when it must
// wait.
bool TTlsChannel::Handshake(short& want) {
  ERR_clear_error();
  const int result = SSL_connect(FSsl);
  if (result == 1) {
    Verify();
    return true;
  }
  switch (SSL_get_error(FSsl, result)) {
    case SSL_ERROR_WANT_READ:
      want = POLLIN;
      return false;
    case SSL_ERROR_WANT_WRITE:
      want = POLLOUT;
      return false;
    default:
      break;
  }
  // Failures are checked in order: certificate verification first, so an untrusted server gets its
  // own kind of error, then a plain-text answer, then a generic handshake failure.
  const long verified = SSL_get_verify_result(FSsl);
  if (verified != X509_V_OK) throw VerifyFailure(verified);
  if (const std::string start = PlainTextStart(); !start.empty()) {
    throw ETlsError(TTlsFailure::PlainText, start);
  }
  throw ETlsError(TTlsFailure::Handshake, "TLS handshake failed: " + LibraryError());
}

// Checks only a pinned fingerprint: the SHA-256 digest of the peer's certificate in upper-case hex
// against the normalized pin. With no certificate or no digest, the result is empty and fails as
// "missing".
void TTlsChannel::Verify() {
  const TTlsPolicy& policy = FContext->Policy();
  if (policy.Fingerprint.empty()) return;
  X509* certificate = SSL_get1_peer_certificate(FSsl);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool digested =
      certificate != nullptr && X509_digest(certificate, EVP_sha256(), digest, &length) == 1;
  X509_free(certificate);
  static const char kHex[] = "0123456789ABCDEF";
  std::string actual;
  for (unsigned int i = 0; digested && i < length; ++i) {
    actual += kHex[digest[i] >> 4];
    actual += kHex[digest[i] & 15];
  }
  if (actual.empty() || actual != NormalizedFingerprint(policy.Fingerprint)) {
    throw ETlsError(TTlsFailure::FingerprintMismatch,
                    "certificate fingerprint " + (actual.empty() ? "missing" : actual));
  }
}

// Turns a library result into what callers expect: bytes moved; -1 with want set; 0 for an orderly
// close; -2 with errno for a system error. Any other failure throws, as PlainText when a reply
// line was read, otherwise as Broken.
long TTlsChannel::Result(int result, short& want) {
  if (result > 0) return result;
  switch (SSL_get_error(FSsl, result)) {
    case SSL_ERROR_WANT_READ:
      want = POLLIN;
      return -1;
    case SSL_ERROR_WANT_WRITE:
      want = POLLOUT;
      return -1;
    case SSL_ERROR_ZERO_RETURN:
      return 0;
    // Send and Receive clear errno first, so a leftover value cannot make a plain close look like
    // a system error.
    case SSL_ERROR_SYSCALL:
      // A peer that closed without saying so: as a plain socket's end.
      if (errno == 0) return 0;
      return -2;
    default:
      if (const std::string start = PlainTextStart(); !start.empty()) {
        throw ETlsError(TTlsFailure::PlainText, start);
      }
      throw ETlsError(TTlsFailure::Broken, "TLS: " + LibraryError());
  }
}

long TTlsChannel::Send(const char* data, std::size_t length, short& want) {
  ERR_clear_error();
  errno = 0;
  // SSL_write takes an int, so at most INT_MAX bytes go out in one call and the caller sends the
  // rest later.
  const int size = static_cast<int>(std::min<std::size_t>(length, INT_MAX));
  return Result(SSL_write(FSsl, data, size), want);
}

long TTlsChannel::Receive(char* data, std::size_t length, bool peek, short& want) {
  ERR_clear_error();
  errno = 0;
  const int size = static_cast<int>(std::min<std::size_t>(length, INT_MAX));
  // A peek leaves the data in the library's buffer for the next read.
  return Result(peek ? SSL_peek(FSsl, data, size) : SSL_read(FSsl, data, size), want);
}

// Sends close_notify and ignores the result; reading the peer's own close_notify is left to the
// caller.
void TTlsChannel::Shutdown() {
  ERR_clear_error();
  SSL_shutdown(FSsl);
}

// The session stays owned by the SSL object and is valid only while this channel lives.
SSL_SESSION* TTlsChannel::Session() const { return SSL_get_session(FSsl); }
