#include <charconv>
#include <cstring>

#include "net/ftp/FTPClient.h"
#include "net/ftp/FTPReplyCodes.h"
#include "net/ftp/FTPText.h"

namespace {

// "110 MARK" and the like may come any number of times; a server that sends
// nothing else is broken.
constexpr int kMaxPreliminaryReplies = 1000;

std::string FileNamePart(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void TFTPClient::FailureStep(const std::string& reply) {
  NoteRefusal(reply);
  // 421: the server is closing the connection; a QUIT would only fail.
  if (reply.starts_with("421")) TSockSession::Disconnect();
  throw FTPException(reply);
}

void TFTPClient::Upload(const std::string& localFile, const std::string& remoteFile) {
  Upload(TFileSnapshot(localFile), remoteFile.empty() ? FileNamePart(localFile) : remoteFile);
}

void TFTPClient::Upload(const TFileSnapshot& file, const std::string& remoteName) {
  SetCanceled(false);
  FFailureReason.clear();
  FStep = TFtpStep::None;
  FFault = TFtpFault::None;
  FCleaningUp = false;
  try {
    CheckCommandText(remoteName);
    CheckConnection();
    const std::lock_guard<std::mutex> uploadGuard(FUploadLock);
    struct TDataReset {
      TFTPClient& Client;
      ~TDataReset() {
        const std::lock_guard<std::mutex> guard(Client.FDataLock);
        Client.FDataConnection.reset();
      }
    } dataReset{*this};

    if (DataAvailable()) Read(0);
    TSockSession& dataConnection = NewDataConnection();
    if (!file.Valid()) {
      throw std::runtime_error("Cannot open file \"" + file.Path() + "\". " +
                               std::strerror(file.Error()));
    }
    SetBytesTotal(file.Size());
    StoreFile(dataConnection, file, remoteName);
  } catch (...) {
    NoteFailure(std::current_exception());
    StartCleanUp();
    throw;
  }
}

TSockSession& TFTPClient::NewDataConnection() {
  auto data = std::make_unique<TSockSession>();
  data->TimeOut = TimeOut;
  data->Resolver = Resolver;
  data->SendWatch = Socket();
  TSockSession& dataConnection = *data;
  const std::lock_guard<std::mutex> guard(FDataLock);
  FDataConnection = std::move(data);
  return dataConnection;
}

void TFTPClient::StoreFile(TSockSession& data, const TFileSnapshot& file,
                           const std::string& remoteName) {
  // Station files are binary: without image type a server on another system would
  // rewrite their line ends.
  FStep = TFtpStep::Type;
  const std::string typeReply = Transaction("TYPE I");
  if (IsIntermediateOrNegative(ReplyCode())) FailureStep(typeReply);
  FStep = TFtpStep::DataConnection;
  PrepareDataConnection(data);

  const std::string target = TempName ? TempNameOf(remoteName) : remoteName;
  FStep = TFtpStep::Store;
  // A temporary file left by an earlier attempt (its rename refused) may be
  // one the server will not overwrite; mostly there is none, and the answer
  // does not matter.
  if (TempName) Transaction("DELE " + target);
  const std::string reply = Transaction("STOR " + target);
  if (IsIntermediateOrNegative(ReplyCode())) {
    NoteRefusal(reply);  // for OnUnSupportedFunction to name
    if (ReplyCode() >= 500 && ReplyCode() <= 502 && OnUnSupportedFunction) {
      OnUnSupportedFunction();
    }
    FailureStep(reply);
  }
  FStep = TFtpStep::AfterData;
  TransferConfirmed(data, file, target);
  CheckStoredSize(target, file.Size());
  if (TempName) RenameTo(target, remoteName);
}

void TFTPClient::TransferConfirmed(TSockSession& data, const TFileSnapshot& file,
                                   const std::string& target) {
  std::string completion;
  try {
    FinishTransfer(data, file);
    completion = ReadFinalReply();
  } catch (const FTPException&) {
    // The server's own word on the data ended the transfer: nothing more is due.
    AbandonTransfer(data, target, false);
    throw;
  } catch (...) {
    NoteFailure(std::current_exception());
    const std::string refusal = AbandonTransfer(data, target, true);
    // A reset or broken data connection mostly comes with the server's
    // reason for it, which tells more than the system's; a cancel or a time
    // limit of our own stays what it is.
    const bool ours = FFault == TFtpFault::Canceled || FFault == TFtpFault::TimedOut;
    if (ours || refusal.empty()) throw;
    NoteRefusal(refusal);
    throw FTPException(refusal);
  }
  // The server's word after the data decides: a 451 or 552 means the file is not
  // stored, whatever went over the wire.
  if (!IsCompletion(ReplyCode())) {
    AbandonTransfer(data, target, false);
    FailureStep(completion);
  }
}

void TFTPClient::CheckStoredSize(const std::string& target, std::uint64_t size) {
  const std::string reply = Transaction("SIZE " + target);
  // A server that does not tell sizes is taken at its word.
  if (ReplyCode() != 213) return;
  std::uint64_t stored = 0;
  const char* digits = reply.c_str() + 4;
  const char* end = reply.c_str() + reply.size();
  if (reply.size() <= 4 || std::from_chars(digits, end, stored).ec != std::errc()) return;
  if (stored == size) return;
  const std::string shortfall =
      "на сервере " + std::to_string(stored) + " байт из " + std::to_string(size);
  NoteRefusal(shortfall);
  StartCleanUp();
  if (TempName) WithinCleanUp([this, &target] { Transaction("DELE " + target); });
  throw FTPException(shortfall);
}

void TFTPClient::PrepareDataConnection(TSockSession& data) {
  const auto peer = PeerAddress();
  if (!peer) throw ESockError(SockErrorText(kErrNotConnected));
  if (Passive) {
    data.Port = PassiveDataPort(peer->Family() == AF_INET6);
    // The address alone, an IPv6 one without brackets too: Port is the port.
    data.Host = peer->Text();
    data.Connect();
    return;
  }
  const auto local = LocalAddress();
  if (!local) throw ESockError(SockErrorText(kErrNotConnected));
  data.Port = 0;
  data.AcceptFrom = peer;
  data.AcceptWatch = Socket();
  // Listen only where the server reaches us, not on every interface.
  data.Listen(*local);
  const auto listening = data.LocalAddress();
  if (!listening) throw ESockError(SockErrorText(kErrNotConnected));
  const std::string reply = Transaction(DataPortCommand(*listening));
  if (IsIntermediateOrNegative(ReplyCode())) FailureStep(reply);
}

int TFTPClient::PassiveDataPort(bool ipv6) {
  // EPSV names only a port, so it works behind address translation; a server
  // that does not know it is asked with PASV from then on, unless the
  // connection is IPv6, which PASV cannot name.
  if (!FEpsvRefused) {
    const std::string reply = Transaction("EPSV");
    if (ReplyCode() == 229) return ExtendedPassivePort(reply);
    if (ReplyCode() < 500 || ipv6) FailureStep(reply);
    FEpsvRefused = true;
  }
  const std::string reply = Transaction("PASV");
  if (ReplyCode() >= 500) FailureStep(reply);
  return PassivePort(reply);
}

void TFTPClient::FinishTransfer(TSockSession& data, const TFileSnapshot& file) {
  if (!Passive) {
    try {
      data.SetSocket(data.Accept());
    } catch (const ESockError& error) {
      // The server spoke instead of connecting: its reply says why.
      if (std::strcmp(error.what(), "Accepting Interrupted") != 0) throw;
      const std::string reply = ReadFinalReply();
      throw FTPException(reply);
    }
  }
  // The server's TLS handshake on the data connection follows its 1xx reply.
  if (FTlsContext) {
    data.StartTls(FTlsContext, SecureChannel() != nullptr ? SecureChannel()->Session() : nullptr);
  }
  const bool skipped = Canceled() || TimedOut();
  if (!skipped) data.SendFile(file);
  if (skipped) {
    data.ResetConnection();
  } else {
    // Closing the data connection tells the server that the file is complete.
    data.EndTls();
    data.RequestCloseSocket();
  }
  if (TimedOut()) throw ESockError("Upload timed out");
  if (Canceled()) {
    SetCanceled(false);
    throw EAbortError("Socket send aborted");
  }
}

std::string TFTPClient::ReadFinalReply() {
  for (int count = 0; count < kMaxPreliminaryReplies; ++count) {
    ResetReplyCode();
    const std::string line = ReadLn();
    if (!line.empty()) {
      ParseReplyCode(line);
    }
    ReadContinuationLines(line);
    if (!IsPreliminary(ReplyCode())) return line;
  }
  throw FTPException("No final reply");
}

std::string TFTPClient::AbandonTransfer(TSockSession& data, const std::string& target,
                                        bool replyDue) {
  StartCleanUp();
  data.ResetConnection();
  // A command sent while the server's word on the transfer is still due would be
  // taken for its answer; when that word never comes, the connection is past use.
  std::string reply;
  if (replyDue && !WithinCleanUp([this, &reply] { reply = ReadFinalReply(); })) return {};
  if (!IsNegative(ReplyCode())) reply.clear();
  if (TempName) WithinCleanUp([this, &target] { Transaction("DELE " + target); });
  return reply;
}

void TFTPClient::RenameTo(const std::string& from, const std::string& to) {
  std::string reply = Transaction("RNFR " + from);
  if (ReplyCode() / 100 == 3) {
    reply = Transaction("RNTO " + to);
    if (IsCompletion(ReplyCode())) return;
  }
  StartCleanUp();
  throw FTPRenameError(reply);
}
