#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "net/ftp/FTPClient.h"
#include "net/ftp/FTPText.h"

namespace {

bool IsRefusal(int code) { return code > 300 && code < 600; }

std::string FileNamePart(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool TFTPClient::FailureStep(const std::string& reply) {
  if (OnFailure) {
    bool handled = false;
    OnFailure(handled, kCmdUpload);
    if (handled) return true;
  }
  throw FTPException(reply);
}

void TFTPClient::Upload(const std::string& localFile, const std::string& remoteFile) {
  SetCanceled(false);
  bool succeeded = false;
  try {
    const std::string remoteName = remoteFile.empty() ? FileNamePart(localFile) : remoteFile;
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
    auto data = std::make_unique<TSockSession>();
    data->TimeOut = TimeOut;
    data->OnPacketSent = OnPacketSent;
    data->Resolver = Resolver;
    TSockSession& dataConnection = *data;
    {
      const std::lock_guard<std::mutex> guard(FDataLock);
      FDataConnection = std::move(data);
    }

    struct stat info {};
    if (::stat(localFile.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::access(localFile.c_str(), R_OK) != 0) {
      throw std::runtime_error("Cannot open file \"" + localFile + "\". " +
                               std::strerror(errno == 0 ? EISDIR : errno));
    }
    BytesTotal = static_cast<std::uint64_t>(info.st_size);

    // Station files are binary: without image type a server on another system would
    // rewrite their line ends.
    const std::string typeReply = Transaction("TYPE I");
    if (IsRefusal(ReplyCode()) && FailureStep(typeReply)) return;

    if (Passive) {
      const std::string reply = Transaction("PASV");
      if (ReplyCode() >= 500 && FailureStep(reply)) return;
      dataConnection.Port = PassivePort(reply);
      dataConnection.Host = SplitHostPort(Host, Port).Name;
      dataConnection.Connect();
    } else {
      dataConnection.Port = 0;
      std::string localAddress = GetLocalAddressText();
      std::replace(localAddress.begin(), localAddress.end(), ',', '.');
      // Listen only where the server reaches us, not on every interface.
      dataConnection.Listen(localAddress);
      const std::string reply =
          Transaction("PORT " + GetLocalAddressText() + dataConnection.GetLocalPortText());
      if (IsRefusal(ReplyCode()) && FailureStep(reply)) return;
    }

    ReportStatus(1, "STOR " + (remoteFile.empty() ? localFile : remoteFile));
    const std::string reply = Transaction("STOR " + remoteName);
    if (IsRefusal(ReplyCode())) {
      if (ReplyCode() >= 500 && ReplyCode() <= 502 && OnUnSupportedFunction) {
        OnUnSupportedFunction(kCmdUpload);
      }
      if (FailureStep(reply)) return;
    }
    FinishTransfer(dataConnection, localFile);
    const std::string completion = ReadLn();
    ReportStatus(1, completion);
    ReadContinuationLines(completion);
    ResetReplyCode();
    ParseReplyCode(completion);
    // The server's word after the data decides: a 451 or 552 means the file is not
    // stored, whatever went over the wire.
    if (IsRefusal(ReplyCode()) && FailureStep(completion)) return;
    succeeded = true;
  } catch (...) {
    if (OnFailure) {
      bool handled = false;
      OnFailure(handled, kCmdUpload);
      if (handled) return;
    }
    throw;
  }
  if (succeeded && OnSuccess) OnSuccess(kCmdUpload);
}

void TFTPClient::FinishTransfer(TSockSession& data, const std::string& localFile) {
  if (!Passive) data.SetSocket(data.Accept());
  if (OnTransactionStart) OnTransactionStart(this);
  const bool skipped = Canceled() || TimedOut();
  if (!skipped) data.SendFile(localFile);
  if (OnTransactionStop) OnTransactionStop(this);
  // Closing the data connection tells the server that the file is complete.
  data.RequestCloseSocket();
  if (TimedOut()) throw ESockError("Upload timed out");
  if (Canceled()) {
    SetCanceled(false);
    throw EAbortError("Socket send aborted");
  }
}
