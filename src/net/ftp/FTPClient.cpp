#include "net/ftp/FTPClient.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "net/ftp/FTPReplyCodes.h"
#include "net/ftp/FTPText.h"

namespace {

// A server that streams continuation lines without end is treated as broken.
constexpr int kMaxReplyLines = 10000;

// True for the closing line of a multi-line reply with this code: the code, then a
// blank or nothing more. Lines come with their ending, which may be CR LF or a bare
// LF, so the ending is set aside before the test.
bool ClosesReply(const std::string& line, const std::string& code) {
  std::string_view text(line);
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  return text.starts_with(code) && (text.size() == code.size() || text[code.size()] == ' ');
}

// The socket layer words every time-out and every cancel of a wait so (an
// aborted send or read is an EAbortError); the flags that told it are reset
// by the clean-up's own waits.
bool TellsTimeOut(const std::string& text) {
  return text.find("timed out") != std::string::npos ||
         text.find("Timed Out") != std::string::npos || text.find("Timed out") != std::string::npos;
}

bool TellsCancel(const std::string& text) { return text.ends_with("Canceled"); }

// A reset or a write after the peer's close: which of them the server's close
// gives depends only on when the client wrote last.
bool TellsClose(const std::string& text) {
  return text == SockErrorText(10053) || text == SockErrorText(10054) ||
         text == SockErrorText(10058);
}

}  // namespace

TFTPClient::TFTPClient() { Port = 21; }

TFTPClient::~TFTPClient() { Cancel(); }

std::string TFTPClient::Transaction(const std::string& command) {
  CheckCommandText(command);
  std::string reply;
  try {
    reply = TSockSession::Transaction(command);
  } catch (const ETlsError& error) {
    // The server left TLS to answer in plain text, and the connection is
    // closed: a refusal is taken as the answer, anything else fails.
    if (error.Failure() != TTlsFailure::PlainText) throw;
    reply = error.what();
    ParseReplyCode(reply);
    if (!IsNegative(ReplyCode())) throw;
    return reply;
  }
  ReadContinuationLines(reply);
  return reply;
}

void TFTPClient::ReadContinuationLines(const std::string& line) {
  if (line.empty()) throw EServerClosed();
  if (!HasReplyCode(line)) throw FTPException(line);
  if (line[3] != '-') return;
  // A multi-line reply ends at the line that holds the same code alone or followed
  // by a blank; the lines between may hold any text.
  const std::string code = line.substr(0, 3);
  for (int count = 0; count < kMaxReplyLines; ++count) {
    const std::string next = ReadLn();
    if (next.empty()) throw EServerClosed();
    if (ClosesReply(next, code)) return;
  }
  throw FTPException(line);
}

void TFTPClient::FailLogIn(const std::string& reply) {
  NoteRefusal(reply);
  FFailureTold = true;
  if (OnConnectionFailed) OnConnectionFailed(this);
  throw FTPException(reply);
}

void TFTPClient::NoteRefusal(const std::string& reply) {
  FFailureReason = reply;
  FFault = TFtpFault::Refused;
}

void TFTPClient::NoteFailure(std::exception_ptr error) {
  if (FFault != TFtpFault::None) return;
  try {
    std::rethrow_exception(error);
  } catch (const FTPException& refusal) {
    if (FFailureReason.empty()) FFailureReason = refusal.what();
    FFault = TFtpFault::Refused;
  } catch (const EAbortError&) {
    FFault = TFtpFault::Canceled;
  } catch (const EServerClosed&) {
    FFault = TFtpFault::Closed;
  } catch (const ETlsError& failure) {
    FFailureReason = failure.what();
    FFault = TFtpFault::Broken;
  } catch (const ESockError& failure) {
    const std::string text = failure.what();
    if (TellsTimeOut(text)) {
      FFault = TFtpFault::TimedOut;
    } else if (TellsCancel(text)) {
      FFault = TFtpFault::Canceled;
    } else if (TellsClose(text)) {
      FFault = TFtpFault::Closed;
    } else {
      FFailureReason = text;
      FFault = TFtpFault::Broken;
    }
  } catch (const std::exception& failure) {
    FFailureReason = failure.what();
    FFault = TFtpFault::Broken;
  }
}

void TFTPClient::TellLogInFailure() {
  if (FFailureTold) return;
  FFailureTold = true;
  if (OnConnectionFailed) OnConnectionFailed(this);
}

void TFTPClient::Connect() {
  SetCanceled(false);
  FFailureReason.clear();
  FStep = TFtpStep::None;
  FFault = TFtpFault::None;
  FFailureTold = false;
  if (Connected()) return;
  FEpsvRefused = false;
  FCleaningUp = false;
  FTlsContext.reset();
  FTlsBroken = false;
  for (const std::string* argument : {&Host, &UserID, &Password}) {
    CheckCommandText(*argument);
  }
  ClearInput();
  // The socket's own connect is not the log-in: OnConnect waits for the log-in.
  TNotifyEvent onConnect = std::move(OnConnect);
  OnConnect = nullptr;
  try {
    TSockSession::Connect();
  } catch (...) {
    NoteFailure(std::current_exception());
    OnConnect = std::move(onConnect);
    throw;
  }
  OnConnect = std::move(onConnect);
  // Whatever ends the log-in early (a refusal, a time-out, a close, a socket
  // error) is told once, as the log-in's failure; a failing QUIT on a
  // connection the server has already dropped (as vsftpd does after refusing
  // USER, sooner or later) must neither hide it nor be told as an error of
  // its own.
  const TOnErrorEvent onError = std::exchange(OnError, nullptr);
  try {
    LogIn();
  } catch (...) {
    NoteFailure(std::current_exception());
    TellLogInFailure();
    StartCleanUp();
    try {
      if (FTlsBroken) {
        TSockSession::Disconnect();
      } else {
        Disconnect();
      }
    } catch (...) {
    }
    OnError = onError;
    throw;
  }
  OnError = onError;
  if (OnConnect) OnConnect(this);
}

void TFTPClient::LogIn() {
  FStep = TFtpStep::Greeting;
  // A server that is not ready yet says "120" and later its "220": USER waits
  // for that, each wait within the time limit.
  const std::string greeting = ReadFinalReply();
  if (ReplyCode() > 400) FailLogIn(greeting);
  if (Tls) SecureLogIn();

  if ((UserID.empty() || Password.empty()) && OnAuthenticationNeeded) OnAuthenticationNeeded();
  FStep = TFtpStep::User;
  std::string reply = Transaction("USER " + UserID);
  if (IsNegative(ReplyCode())) FailLogIn(reply);
  if (ReplyCode() == 331) {
    FStep = TFtpStep::Password;
    reply = Transaction("PASS " + Password);
    if (IsNegative(ReplyCode())) FailLogIn(reply);
  }
}

void TFTPClient::FailTls(const ETlsError& error) {
  FFailureReason = error.what();
  FFault = error.Failure() == TTlsFailure::Refused ? TFtpFault::Refused : TFtpFault::Broken;
  FFailureTold = true;
  if (OnTlsFailure) OnTlsFailure(error.Failure(), error.what());
  throw error;
}

void TFTPClient::SecureLogIn() {
  FStep = TFtpStep::Tls;
  const std::string reply = Transaction("AUTH TLS");
  if (ReplyCode() != 234) FailTls(ETlsError(TTlsFailure::Refused, reply));
  try {
    FTlsContext = std::make_shared<TTlsContext>(
        TTlsPolicy{SplitHostPort(Host, Port).Name, TlsCAFile, TlsFingerprint});
    StartTls(FTlsContext);
  } catch (const ETlsError& error) {
    FTlsBroken = true;
    FailTls(error);
  } catch (const ESockError&) {
    FTlsBroken = true;
    throw;
  }
  // Data connections are protected as the control connection is; a server
  // that will not do so gets no password either.
  for (const char* command : {"PBSZ 0", "PROT P"}) {
    const std::string answer = Transaction(command);
    if (ReplyCode() / 100 != 2) FailTls(ETlsError(TTlsFailure::Refused, answer));
  }
}

void TFTPClient::Disconnect() {
  SetCanceled(false);
  const bool afterFailure = FCleaningUp;
  FCleaningUp = false;
  if (!Connected()) return;
  std::optional<TTimeOutBound> bound;
  if (afterFailure) {
    // The failure has been waited for once already; a QUIT that cannot be
    // answered in what is left of the clean-up is not sent.
    const int left = CleanUpLeftMs();
    if (left <= 0) {
      TSockSession::Disconnect();
      return;
    }
    bound.emplace(*this, left);
  }
  try {
    if (DataAvailable()) Read(0);
    // A server that has said its last word (an idle time-out's 421) and closed
    // gets no QUIT: writing to it would only fail, and the next job would fail
    // with it.
    if (Connected()) {
      const std::string reply = Transaction("QUIT");
      if (ReplyCode() > 300 && ReplyCode() < 600) throw FTPException(reply);
    }
  } catch (...) {
    TSockSession::Disconnect();
    throw;
  }
  TSockSession::Disconnect();
}

void TFTPClient::Interrupt() {
  {
    const std::lock_guard<std::mutex> guard(FCleanUpLock);
    if (!FCleaningUp) Cancel();
  }
  Abort();
}

void TFTPClient::StartCleanUp() {
  const std::lock_guard<std::mutex> guard(FCleanUpLock);
  if (FCleaningUp) return;
  FCleaningUp = true;
  SetCanceled(false);
  FCleanUpEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCleanUpMs);
}

int TFTPClient::CleanUpLeftMs() const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      FCleanUpEnd - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

bool TFTPClient::WithinCleanUp(const std::function<void()>& exchange) {
  const int left = CleanUpLeftMs();
  if (left <= 0) return false;
  const TTimeOutBound bound(*this, left);
  try {
    exchange();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TFTPClient::Abort() {
  const std::lock_guard<std::mutex> guard(FDataLock);
  if (FDataConnection) FDataConnection->Cancel();
}
